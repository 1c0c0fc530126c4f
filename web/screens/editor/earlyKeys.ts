import type { Editor } from '@tiptap/core';
import { trackerOf } from '@/editor/provenance';
import type { CaughtKey } from './catchKeys';

export { catchEarlyKeys, handOverEarlyKeys } from './catchKeys';
export type { CaughtKey, EarlyKeys } from './catchKeys';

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
