// A bare TipTap editor with the app's document extensions, holding the
// document the benchmark gives it: the baseline for the editor page.
import { Editor } from '@tiptap/core';
import { documentExtensions } from '@/editor';

const element = document.querySelector('[data-bare-editor]');
if (element) {
  const doc = (window as unknown as { __doc: unknown }).__doc;
  const editor = new Editor({
    element,
    extensions: documentExtensions,
    content: (doc as object) ?? undefined,
    editorProps: { attributes: { class: 'editable', spellcheck: 'false' } },
  });
  // the caret at the end and the end in view, as Ctrl+End leaves them
  editor.chain().focus('end').scrollIntoView().run();
} else {
  const plain = document.querySelector<HTMLElement>('[contenteditable]');
  plain?.focus();
}
