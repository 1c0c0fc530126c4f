import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import type { Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

export interface TypingLatencyOptions {
  // told of each character the editor inserts itself, as a `beforeinput` listener would have been
  onInput: (editor: Editor, inputType: string) => void;
}

// Each speed-up is a plug-in of its own, so that `editor.unregisterPlugin(key)` takes it out alone.
export const typeAtCaretKey = new PluginKey('typeAtCaret');

// The character a key press types, or null for one the browser should handle:
// keys that type nothing, line breaks, and anything that is not one character.
export function typedText(event: Pick<KeyboardEvent, 'key' | 'charCode' | 'isComposing'>): string | null {
  const key = event.key;
  if (event.isComposing || !event.charCode || typeof key !== 'string' || key.length > 2) return null;
  // one code point, and not a control character (line breaks and tabs among them)
  return [...key].length === 1 && key.charCodeAt(0) >= 0x20 ? key : null;
}

// A character typed at a caret is inserted by the editor itself, as it already is
// over a selection, instead of by the browser's own editing, whose insertion and
// the editor's reading of it back out of the page cost far more on a long document.
// Everything else (composition, line breaks, untrusted events, Alt or Meta chords,
// a selection the editor does not own) stays with the browser.
// `before` runs once the key is known to be taken, before its change is dispatched.
export function typeAtCaret(view: EditorView, event: KeyboardEvent, before: () => void = () => {}): boolean {
  if (!event.isTrusted || view.composing) return false;
  // a key held with Alt alone, or with Meta, may stand for a command: the browser decides
  if (event.metaKey || (event.altKey && !event.ctrlKey)) return false;
  const sel = view.state.selection;
  if (!(sel instanceof TextSelection) || !sel.empty || !sel.$from.parent.inlineContent) return false;
  const text = typedText(event);
  if (text === null) return false;
  const { from, to } = sel;
  const deflt = (): Transaction => view.state.tr.insertText(text).scrollIntoView();
  before();
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, text, deflt))) view.dispatch(deflt());
  caretIntoText(view);
  return true;
}

// The DOM point a caret after a typed character should sit on: inside the text
// node that holds the character (`domAtPos` leaning back), or null for none.
export function typedCaretPoint(view: EditorView): { node: Text; offset: number } | null {
  const sel = view.state.selection;
  if (!sel.empty) return null;
  const { node, offset } = view.domAtPos(sel.head, -1);
  return node.nodeType === Node.TEXT_NODE && offset > 0 ? { node: node as Text, offset } : null;
}

// After the editor's own insertion the browser's selection may sit on the
// paragraph beside the text node (where the removed line break had held it), a
// point the editor counts as the same and leaves; WebKit then keeps drawing its
// caret where it last placed it while the text grows. Put into the text node,
// the selection follows each change of that node and the caret is drawn with it.
export function caretIntoText(view: EditorView): void {
  const point = typedCaretPoint(view);
  const dom = view.dom.ownerDocument.getSelection();
  if (!point || !dom || !view.hasFocus()) return;
  if (dom.isCollapsed && dom.focusNode === point.node && dom.focusOffset === point.offset) return;
  dom.collapse(point.node, point.offset);
}

// What makes a key cheap to type on a long document.
export const typingLatency = Extension.create<TypingLatencyOptions>({
  name: 'typingLatency',
  // after every other key press handler
  priority: 1,

  addOptions() {
    return { onInput: () => {} };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    const options = this.options;
    return [
      new Plugin({
        key: typeAtCaretKey,
        props: { handleKeyPress: (view, event) => typeAtCaret(view, event, () => options.onInput(editor, 'insertText')) },
      }),
    ];
  },
});
