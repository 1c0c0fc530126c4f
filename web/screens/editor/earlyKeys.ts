import type { Editor } from '@tiptap/core';
import { trackerOf } from '@/editor/provenance';

export interface CaughtKey {
  key: string;
  code: string;
}

export interface EarlyKeys {
  // stops catching and answers the keys caught, in the order pressed
  stop: () => CaughtKey[];
}

// Keys with a meaning of their own in the text: a character, a line break, a deletion.
const editingKeys = new Set(['Enter', 'Backspace']);
// a document that takes this long to open is not what the writer was typing for
const catchForMs = 20_000;
const keyLimit = 2000;

// Holds on to the keys typed while nothing on the page has the focus: from the moment
// a document is opened (the list's row or the notification that was clicked is gone)
// until its editor takes input.
export function catchEarlyKeys(target: Window = window): EarlyKeys {
  const keys: CaughtKey[] = [];
  const doc = target.document;
  const onKey = (ev: KeyboardEvent) => {
    const at = ev.target as Element | null;
    if (at && at !== doc.body && at !== doc.documentElement) return;
    if (ev.ctrlKey || ev.metaKey || ev.altKey || ev.isComposing) return;
    if (ev.key.length !== 1 && !editingKeys.has(ev.key)) return;
    ev.preventDefault();
    if (keys.length < keyLimit) keys.push({ key: ev.key, code: ev.code });
  };
  target.addEventListener('keydown', onKey, true);
  let stopped = false;
  const stop = () => {
    if (!stopped) target.removeEventListener('keydown', onKey, true);
    stopped = true;
    clearTimeout(timer);
    return keys;
  };
  const timer = setTimeout(stop, catchForMs);
  return { stop };
}

// Types the caught keys at the caret, each recorded as the key it was.
export function typeCaughtKeys(editor: Editor, keys: readonly CaughtKey[]) {
  const tracker = trackerOf(editor);
  for (const k of keys) {
    if (editor.isDestroyed || !editor.isEditable) return;
    tracker?.keyDown(k);
    if (k.key === 'Enter') {
      tracker?.input('insertParagraph');
      editor.commands.keyboardShortcut('Enter');
    } else if (k.key === 'Backspace') {
      tracker?.input('deleteContentBackward');
      const { empty, from, $from } = editor.state.selection;
      // a character is the browser's to delete, which it is not asked here; the rest is the editor's
      if (empty && $from.parent.isTextblock && $from.parentOffset > 0) editor.view.dispatch(editor.state.tr.delete(from - 1, from).scrollIntoView());
      else editor.commands.keyboardShortcut('Backspace');
    } else {
      tracker?.input('insertText');
      editor.view.dispatch(editor.state.tr.insertText(k.key).scrollIntoView());
    }
    tracker?.keyUp(k);
  }
}
