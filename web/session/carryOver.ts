import { getVersion, sendableSteps } from '@tiptap/pm/collab';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import { ReplaceAroundStep, ReplaceStep } from '@tiptap/pm/transform';
import type { Step } from '@tiptap/pm/transform';

// The text that unconfirmed steps insert, block boundaries as single spaces.
export function unsentTextOf(steps: readonly Step[]): string {
  let text = '';
  for (const step of steps) {
    if (!(step instanceof ReplaceStep || step instanceof ReplaceAroundStep)) continue;
    const slice = step.slice;
    if (slice.size) text += slice.content.textBetween(0, slice.content.size, ' ', ' ');
  }
  return text.trim();
}

export function unconfirmedSteps(state: EditorState): Step[] {
  return (sendableSteps(state)?.steps as Step[] | undefined) ?? [];
}

interface Rebaseable {
  inverted: Step;
}

// The document as the server last confirmed it: the editor's document with every
// unconfirmed step undone.
export function confirmedDocOf(state: EditorState): PMNode | null {
  const plugin = state.plugins.find((p) => (p as unknown as { key: string }).key.startsWith('collab$'));
  const collabState = plugin?.getState(state) as { unconfirmed?: Rebaseable[] } | undefined;
  if (!collabState?.unconfirmed) return null;
  let doc = state.doc;
  for (let i = collabState.unconfirmed.length - 1; i >= 0; i--) {
    const result = collabState.unconfirmed[i].inverted.apply(doc);
    if (!result.doc) return null;
    doc = result.doc;
  }
  return doc;
}

export type CarryPlan =
  | { kind: 'none' }
  | { kind: 'carry'; steps: unknown[]; includesUncertain: boolean }
  | { kind: 'unsent'; text: string };

// Decides what becomes of the editor's unconfirmed steps when it is replaced by a
// new document (a reopened session or a snapshot). When the new document is exactly
// the confirmed one, with or without the envelope whose answer never came, the rest
// is replayed onto it; otherwise the text is offered to the writer to copy.
export function planCarry(
  state: EditorState,
  uncertainCount: number,
  next: { version: number; doc: unknown },
  schema: Schema,
): CarryPlan {
  const steps = unconfirmedSteps(state);
  if (!steps.length) return { kind: 'none' };
  const unsent = (): CarryPlan => {
    const text = unsentTextOf(steps);
    return text ? { kind: 'unsent', text } : { kind: 'none' };
  };
  let nextDoc: PMNode;
  try {
    nextDoc = schema.nodeFromJSON(next.doc);
  } catch {
    return unsent();
  }
  const confirmed = confirmedDocOf(state);
  if (!confirmed) return unsent();
  const base = getVersion(state);
  const candidates = uncertainCount > 0 ? [0, Math.min(uncertainCount, steps.length)] : [0];
  for (const applied of candidates) {
    if (next.version !== base + applied) continue;
    let doc: PMNode = confirmed;
    let ok = true;
    for (let i = 0; i < applied && ok; i++) {
      const r = steps[i].apply(doc);
      if (r.doc) doc = r.doc;
      else ok = false;
    }
    if (ok && doc.eq(nextDoc)) {
      const rest = steps.slice(applied);
      if (!rest.length) return { kind: 'none' };
      return { kind: 'carry', steps: rest.map((s) => s.toJSON()), includesUncertain: applied === 0 && uncertainCount > 0 };
    }
  }
  return unsent();
}
