import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

export interface DirectTypingOptions {
  // told of each character the editor inserts itself, as a `beforeinput` listener would have been
  onInput: (editor: Editor, inputType: string) => void;
}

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
  const deflt = () => view.state.tr.insertText(text).scrollIntoView();
  before();
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, text, deflt))) view.dispatch(deflt());
  return true;
}

// While a key is handled, the caret is brought into view just before the next frame
// is drawn, when the page is laid out for that frame anyway, rather than by a layout
// forced within the key's own handling (scrolling to the caret, or keeping the scroll
// position where the engine does not anchor it itself). Keys that come within one
// frame share one scroll.
let keyView: EditorView | null = null;
function duringKey(view: EditorView) {
  keyView = view;
  queueMicrotask(() => {
    if (keyView === view) keyView = null;
  });
  return false;
}

const scrollPending = new WeakSet<EditorView>();
function deferScroll(view: EditorView): boolean {
  if (keyView !== view) return false;
  if (scrollPending.has(view)) return true;
  scrollPending.add(view);
  requestAnimationFrame(() => {
    scrollPending.delete(view);
    if (view.isDestroyed) return;
    const own = (view as unknown as { scrollToSelection?: () => void }).scrollToSelection;
    if (typeof own === 'function') own.call(view);
    else view.dispatch(view.state.tr.scrollIntoView());
  });
  return true;
}

export const directTyping = Extension.create<DirectTypingOptions>({
  name: 'directTyping',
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
        key: new PluginKey('mirelDirectTyping'),
        props: {
          handleDOMEvents: { keydown: duringKey, keypress: duringKey },
          handleKeyPress: (view, event) => typeAtCaret(view, event, () => options.onInput(editor, 'insertText')),
          handleScrollToSelection: deferScroll,
        },
      }),
    ];
  },
});
