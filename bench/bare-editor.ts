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
  editor.commands.focus('end');
} else {
  const plain = document.querySelector<HTMLElement>('[contenteditable]');
  plain?.focus();
}
