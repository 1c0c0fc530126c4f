import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import type { EditorState, Transaction } from '@tiptap/pm/state';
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
export function typeAtCaret(
  view: EditorView,
  event: KeyboardEvent,
  before: () => void = () => {},
  dispatch: (tr: Transaction) => void = (tr) => view.dispatch(tr),
): boolean {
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
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, text, deflt))) dispatch(deflt());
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
  // a scroll already waiting for the frame takes this one with it
  if (scrollPending.has(view)) return true;
  if (keyView !== view) return false;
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

// A typed character's change is applied to the editor's state and announced at once
// (so its envelope's signature is asked for), but drawn a millisecond after its envelope
// is posted to the shell, or by a frame if that comes first and not just after the key: the page
// takes the signature and sends the change before it lays out a long document for it.
// Nothing sees the state ahead of the page: reading the view's state draws what is
// waiting first, so every handler, timer and answer that reads it finds the page
// showing it. A change with nothing to wait for is drawn at once.
interface Waiting {
  state: EditorState;
  tr: Transaction;
  selectionChanged: boolean;
  at: number;
}

// A frame that comes this soon after the key leaves its change to the envelope's
// sending, which the shell answers within a few milliseconds: drawing it then would
// keep the page from taking the answer until the long document is laid out.
const answerGraceMs = 10;

interface DrawLater {
  dispatch: (tr: Transaction) => void;
  hold: () => (taken?: boolean) => void;
  detach: () => void;
}

const drawers = new WeakMap<object, DrawLater>();

// Keeps a typed change that is waiting to be drawn from being drawn until the returned
// function is called (its envelope sent; `taken`: the shell has it); a view that holds
// nothing back ignores it.
export function holdDrawing(view: object): (taken?: boolean) => void {
  return drawers.get(view)?.hold() ?? (() => {});
}

function drawLater(view: EditorView, editor: Editor): DrawLater {
  let shown = view.state;
  let waiting: Waiting | null = null;
  // the change's sending, while it is under way
  let sending: object | null = null;
  const draw = () => {
    const w = waiting;
    if (!w) return;
    waiting = null;
    sending = null;
    if (view.isDestroyed) {
      shown = w.state;
      return;
    }
    view.updateState(w.state);
    // what the editor tells its listeners once a change is drawn
    editor.emit('transaction', { editor, transaction: w.tr });
    if (w.selectionChanged) editor.emit('selectionUpdate', { editor, transaction: w.tr });
    if (w.tr.docChanged && !w.tr.getMeta('preventUpdate')) editor.emit('update', { editor, transaction: w.tr });
  };
  const frame = () => {
    if (!waiting) return;
    if (sending && performance.now() - waiting.at < answerGraceMs) requestAnimationFrame(frame);
    else draw();
  };
  // Finding an event's handlers (a key's release, say) reads the view's state for its
  // plugins, which a typed change leaves as they are: that look-up draws nothing, so a
  // key released before its envelope has gone does not lay the page out ahead of it.
  // A handler that reads the state draws what is waiting first, as every reader does.
  let lookingUp = false;
  type SomeProp = (name: string, f?: (prop: unknown) => unknown) => unknown;
  const ownSomeProp = view.someProp as unknown as SomeProp;
  const someProp: SomeProp = (name, f) => {
    if (!waiting) return ownSomeProp.call(view, name, f);
    const outer = lookingUp;
    const handler =
      f &&
      ((prop: unknown) => {
        lookingUp = false;
        try {
          return f(prop);
        } finally {
          lookingUp = true;
        }
      });
    lookingUp = true;
    try {
      return ownSomeProp.call(view, name, handler);
    } finally {
      lookingUp = outer;
    }
  };
  (view as unknown as { someProp: SomeProp }).someProp = someProp;
  Object.defineProperty(view, 'state', {
    configurable: true,
    enumerable: true,
    get() {
      if (!lookingUp) draw();
      return shown;
    },
    set(state: EditorState) {
      shown = state;
    },
  });
  const drawer: DrawLater = {
    dispatch(tr) {
      const prev = view.state;
      if (view.isDestroyed) return;
      const state = prev.apply(tr);
      sending = null;
      editor.emit('beforeTransaction', { editor, transaction: tr, nextState: state });
      waiting = { state, tr, selectionChanged: !prev.selection.eq(state.selection), at: performance.now() };
      if (sending) requestAnimationFrame(frame);
      else draw();
    },
    hold() {
      const mine = {};
      sending = mine;
      // The engine carries a posted message to the shell on a thread of its own, and
      // that thread can wait for the processor the page's thread holds: laying the
      // change out at once would keep the envelope in the engine until the layout is
      // done (tens of milliseconds on a long document). So the change is drawn once
      // the shell has taken its envelope, or else after leaving the page's thread
      // idle for a millisecond, which lets the envelope go first.
      return (taken = false) => {
        if (sending !== mine) return;
        if (taken) draw();
        else setTimeout(() => sending === mine && draw(), 1);
      };
    },
    detach() {
      // a view going away keeps what was typed in its state, drawn or not
      if (waiting) shown = waiting.state;
      waiting = null;
      drawers.delete(view);
      delete (view as unknown as { someProp?: unknown }).someProp;
      Object.defineProperty(view, 'state', { configurable: true, enumerable: true, writable: true, value: shown });
    },
  };
  drawers.set(view, drawer);
  return drawer;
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
        view: (view) => {
          drawLater(view, editor);
          return { destroy: () => drawers.get(view)?.detach() };
        },
        props: {
          handleDOMEvents: { keydown: duringKey, keypress: duringKey },
          handleKeyPress: (view, event) =>
            typeAtCaret(view, event, () => options.onInput(editor, 'insertText'), drawers.get(view)?.dispatch),
          handleScrollToSelection: deferScroll,
        },
      }),
    ];
  },
});
