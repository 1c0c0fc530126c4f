// Catching the keys typed before a document's editor takes input. Imports
// nothing, so the root can start a catch while the editor's code still loads.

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
// how long a handed-over catch waits for the page that takes it over
const handOverMs = 1000;

interface Catch extends EarlyKeys {
  target: Window;
}

// a catch whose page has gone, still catching until the next page takes it over
let handedOver: { held: Catch; timer: ReturnType<typeof setTimeout> } | null = null;

// Holds on to the keys typed while nothing on the page has the focus: from the moment
// a document is opened (the list's row or the notification that was clicked is gone)
// until its editor takes input. A catch handed over a moment ago is taken over, keys and all.
export function catchEarlyKeys(target: Window = window): EarlyKeys {
  if (handedOver && handedOver.held.target === target) {
    const { held, timer } = handedOver;
    clearTimeout(timer);
    handedOver = null;
    return held;
  }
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
  const held: Catch = {
    target,
    stop: () => {
      if (!stopped) target.removeEventListener('keydown', onKey, true);
      stopped = true;
      clearTimeout(timer);
      if (handedOver?.held === held) {
        clearTimeout(handedOver.timer);
        handedOver = null;
      }
      return keys;
    },
  };
  const timer = setTimeout(held.stop, catchForMs);
  return held;
}

// Keeps a catch going for the page that comes next (the editor, once its code has
// loaded): its catchEarlyKeys takes it over. Stopped when none does within a moment.
export function handOverEarlyKeys(keys: EarlyKeys) {
  const held = keys as Catch;
  if (handedOver) handedOver.held.stop();
  handedOver = { held, timer: setTimeout(held.stop, handOverMs) };
}
