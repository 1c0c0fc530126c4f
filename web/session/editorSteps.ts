// What the session does to its editor, always through a transaction it dispatches.
import { receiveTransaction } from '@tiptap/pm/collab';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { Step } from '@tiptap/pm/transform';
import type { ServerFrameOf } from '@/contract';
import { checkedTransaction, readSteps } from '@/editor/bounds';
import { carriedKey, trackerOf } from '@/editor/provenance';
import type { TypingWindow } from '@/editor/provenance';
import type { RebuildTarget } from './carry';
import { heldOf, sliceOfText, unconfirmedSteps, unsentTextOf } from './carryOver';
import type { Uncertain } from './inFlight';
import type { SessionEditor } from './types';

interface BeforeTransaction {
  transaction: Transaction;
  nextState: EditorState;
}

// Sends each change as it is made: the envelope is built from the state the
// editor is about to show and its signature asked for before the editor redraws
// for it (the change's steps and their typing record are complete by then).
export function sendOnChange(
  editor: { on: (event: 'beforeTransaction', fn: (p: BeforeTransaction) => void) => unknown; off: (event: 'beforeTransaction', fn: (p: BeforeTransaction) => void) => unknown },
  flush: (next?: EditorState) => void,
): () => void {
  const listener = ({ transaction, nextState }: BeforeTransaction) => {
    if (transaction.docChanged && !transaction.getMeta('preventUpdate')) flush(nextState);
  };
  editor.on('beforeTransaction', listener);
  return () => void editor.off('beforeTransaction', listener);
}

// The server took these steps of the editor's own.
export function confirmSteps(editor: SessionEditor, steps: readonly Step[], clientID: string) {
  const tr = receiveTransaction(editor.state, steps, steps.map(() => clientID), { mapSelectionBackward: true });
  editor.view.dispatch(tr);
}

// A new session whose document is the one the editor already stands on keeps the
// editor (its focus, caret and undo history); an envelope the server took without
// answering is confirmed in place. How many steps stay unconfirmed, or null when the
// new document is another.
export function keepInPlace(editor: SessionEditor, uncertain: Uncertain, target: RebuildTarget, clientID: string): number | null {
  let next: PMNode;
  try {
    next = editor.schema.nodeFromJSON(target.doc);
  } catch {
    return null;
  }
  const held = heldOf(editor.state, next, target.version, uncertain.count);
  if (held === null) return null;
  const steps = unconfirmedSteps(editor.state);
  // the lost envelope never arrived: its steps go out again with their own typing record
  if (held === 0 && uncertain.count > 0 && uncertain.window) trackerOf(editor)?.restore(uncertain.window);
  if (held > 0) confirmSteps(editor, steps.slice(0, held), clientID);
  return steps.length - held;
}

// Other authors' steps, all or nothing: the reason when they cannot be read or applied.
export function applyRemote(editor: SessionEditor, frame: ServerFrameOf<'remote_ops'>): string | null {
  if (!frame.steps.length) return null;
  let tr: Transaction;
  try {
    const steps = readSteps(editor.schema, frame.steps);
    const author = frame.authorId;
    tr = checkedTransaction(receiveTransaction(editor.state, steps, steps.map(() => author), { mapSelectionBackward: true }));
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
  editor.view.dispatch(tr);
  return null;
}

// Replays steps carried over from the editor it replaces, with their typing record;
// their text when they no longer apply.
export function replayInto(editor: SessionEditor, steps: readonly unknown[], stretches: readonly TypingWindow[]): string | null {
  try {
    const tr = editor.state.tr;
    for (const json of steps) tr.step(Step.fromJSON(editor.schema, json));
    tr.setMeta('addToHistory', false);
    const tracker = trackerOf(editor);
    if (tracker && stretches.length) {
      tracker.carryIn(stretches);
      tr.setMeta(carriedKey, true);
    }
    editor.view.dispatch(tr);
    return null;
  } catch {
    return unsentTextOf(steps.map((s) => Step.fromJSON(editor.schema, s)));
  }
}

// A text that did not save goes back at the caret, recorded as restored, not as typed or pasted.
export function putBackText(editor: SessionEditor, text: string) {
  const tr = editor.state.tr.replaceSelection(sliceOfText(editor.state.schema, text)).setMeta('provenanceSource', 'restore').scrollIntoView();
  editor.view.dispatch(tr);
}
