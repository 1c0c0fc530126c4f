import { Editor } from '@tiptap/react';
import { emptyDocument } from '@/editor/extensions';
import { pageExtensions } from './pageExtensions';

// The engine runs a function slowly until it has run it often enough to compile it,
// so a writer's first keys after the page loads cost several times what later keys
// do: in the desktop shell the first took 12 to 26 ms to reach the document, against
// 1 to 2 ms once a hundred keys had been typed. So while the page is idle after the
// first editor opens, a scratch editor with the live editor's extensions, outside the
// page and tied to no document, session or shell, is typed into a few keys at a time:
// the writer's keys then run code the engine has compiled. It is done once a page, and
// stops for good at the first key the writer presses.

const text = 'The quick brown fox, who jumps over the lazy dog. Then she said: why not?\n';

export interface WarmUpOptions {
  keys?: number;
  // keys typed in one task: a few milliseconds, after which the page is free again
  keysPerTask?: number;
  startAfterMs?: number;
  gapMs?: number;
  // after the writer's key, the scratch editor is let go once typing pauses this long
  pauseMs?: number;
}

export interface WarmUp {
  typed: () => number;
  running: () => boolean;
}

// One key as the live editor meets it: keydown (key bindings, the typing record), the
// key press that types a character, keyup.
function press(view: Editor['view'], ch: string) {
  const key = ch === '\n' ? 'Enter' : ch;
  const code = key === 'Enter' ? 'Enter' : ch === ' ' ? 'Space' : /[a-z]/i.test(ch) ? `Key${ch.toUpperCase()}` : '';
  const init = { key, code, bubbles: true, cancelable: true };
  const down = new KeyboardEvent('keydown', init);
  view.dom.dispatchEvent(down);
  if (!down.defaultPrevented && key !== 'Enter') {
    // A key press made by script is not trusted, and the editor types only trusted
    // ones: this stands for the one the engine sends.
    const pressed = { key, charCode: ch.charCodeAt(0), isTrusted: true, isComposing: false, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false, preventDefault: () => {} };
    view.someProp('handleKeyPress', (f) => f(view, pressed as unknown as KeyboardEvent));
  }
  view.dom.dispatchEvent(new KeyboardEvent('keyup', init));
}

export function startTypingWarmUp({ keys = 240, keysPerTask = 4, startAfterMs = 150, gapMs = 8, pauseMs = 1000 }: WarmUpOptions = {}): WarmUp {
  let editor: Editor | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let at = 0;
  let stopped = false;
  const schedule = (fn: () => void, ms: number) => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(fn, ms);
  };
  const letGo = () => {
    timer = null;
    window.removeEventListener('keydown', onWriterKey, true);
    const e = editor;
    editor = null;
    if (e && !e.isDestroyed) e.destroy();
  };
  // The writer's key comes first: nothing more is typed here, and the scratch editor is
  // let go once the writer pauses, not in the middle of their typing.
  function onWriterKey() {
    stopped = true;
    schedule(letGo, pauseMs);
  }
  const step = () => {
    timer = null;
    if (stopped) return;
    try {
      editor ??= new Editor({
        // no document (so no image is fetched), no checker, nothing sent anywhere
        extensions: pageExtensions({ docId: '', version: 0, clientID: 'warm-up', onPasteBlocked: () => {}, onKeyStream: () => {}, onComment: () => {} }),
        content: emptyDocument,
        editorProps: { attributes: { class: 'editable', spellcheck: 'false' } },
      });
      for (let i = 0; i < keysPerTask && at < keys; i++, at++) press(editor.view, text[at % text.length]);
    } catch {
      // a warm-up that fails costs the writer only the speed it was for
      at = keys;
    }
    if (at >= keys) letGo();
    else schedule(step, gapMs);
  };
  window.addEventListener('keydown', onWriterKey, true);
  schedule(step, startAfterMs);
  return { typed: () => at, running: () => editor !== null || (!stopped && at < keys) };
}

let started = false;

// Once a page, when an editor the writer can type in opens. Not under the unit tests,
// whose editors and timers are their own.
export function warmTypingOnce(): void {
  if (started || typeof window === 'undefined' || import.meta.env.MODE === 'test') return;
  started = true;
  startTypingWarmUp();
}
