import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { Transaction } from '@tiptap/pm/state';
import { isHistoryTransaction } from '@tiptap/pm/history';
import { keyClassOf } from './keyClass';
import type { KeyEvent, ProvenanceSource } from '@/contract';

export type { KeyEvent, ProvenanceSource };

export interface MoveCapture {
  from: number;
  to: number;
  atVersion: number;
  text: string;
}

export interface TypingWindow {
  keyCount: number;
  inputTypes: string[];
  tsFirst: number;
  tsLast: number;
  composing: boolean;
  source: ProvenanceSource | null;
  moveSrc: MoveCapture | null;
}

export const keyStreamLimit = 200;
const inputTypeLimit = 64;

export const provenanceKey = new PluginKey('mirelProvenance');

function emptyWindow(): TypingWindow {
  return { keyCount: 0, inputTypes: [], tsFirst: 0, tsLast: 0, composing: false, source: null, moveSrc: null };
}

export function sourceOf(w: Readonly<TypingWindow>, charDelta: number): ProvenanceSource {
  if (w.source && !((w.source === 'toolbar' || w.source === 'autocorrect') && w.keyCount > 0)) return w.source;
  if (w.composing) return 'ime';
  if (charDelta > 0 && w.keyCount === 0) return 'dictation';
  return 'keyboard';
}

// One window for two stretches of typing that go out in one envelope, the earlier first.
export function mergeWindows(a: Readonly<TypingWindow> | null, b: Readonly<TypingWindow> | null): TypingWindow {
  if (!a && !b) return emptyWindow();
  if (!a) return { ...b!, inputTypes: [...b!.inputTypes] };
  if (!b) return { ...a, inputTypes: [...a.inputTypes] };
  return {
    keyCount: a.keyCount + b.keyCount,
    inputTypes: [...new Set([...a.inputTypes, ...b.inputTypes])].slice(0, inputTypeLimit),
    tsFirst: a.tsFirst || b.tsFirst,
    tsLast: b.tsLast || a.tsLast,
    composing: b.composing,
    source: a.source ?? b.source,
    moveSrc: a.moveSrc ?? b.moveSrc,
  };
}

export class ProvenanceTracker {
  private current: TypingWindow = emptyWindow();
  private held = new Map<string, number>();
  private stream: KeyEvent[] = [];

  constructor(
    private readonly onKeyStream: (events: KeyEvent[]) => void,
    private readonly clock: () => number = () => performance.now(),
  ) {}

  get window(): Readonly<TypingWindow> {
    return this.current;
  }

  private touch(at: number) {
    if (!this.current.tsFirst) this.current.tsFirst = at;
    this.current.tsLast = at;
  }

  keyDown(event: Pick<KeyboardEvent, 'key' | 'code'>) {
    if (keyClassOf(event.key) === 'mod') return;
    const at = this.clock();
    this.held.set(event.code || event.key, at);
    this.current.keyCount += 1;
    this.touch(at);
  }

  keyUp(event: Pick<KeyboardEvent, 'key' | 'code'>) {
    const id = event.code || event.key;
    const down = this.held.get(id);
    if (down === undefined) return;
    this.held.delete(id);
    this.stream.push([keyClassOf(event.key), Math.round(down), Math.round(this.clock() - down)]);
    if (this.stream.length >= keyStreamLimit) this.flush();
  }

  input(inputType: string) {
    const types = this.current.inputTypes;
    if (inputType && !types.includes(inputType) && types.length < inputTypeLimit) types.push(inputType.slice(0, 64));
    this.touch(this.clock());
  }

  compositionStart() {
    this.current.composing = true;
  }

  compositionEnd() {
    this.current.composing = false;
  }

  transactions(transactions: readonly Transaction[]) {
    for (const tr of transactions) {
      if (!tr.docChanged) continue;
      const source = tr.getMeta('provenanceSource') as ProvenanceSource | undefined;
      if (source) {
        this.current.source = source;
        const move = tr.getMeta('moveSrc') as MoveCapture | undefined;
        if (move) this.current.moveSrc = move;
      }
      if (isHistoryTransaction(tr) && !this.current.source) this.current.source = 'undo';
    }
  }

  // Carries a window over from an editor that was replaced before its steps were confirmed.
  adopt(window: TypingWindow) {
    this.current = { ...window, inputTypes: [...window.inputTypes], composing: false };
  }

  // Puts an envelope's window back in front of what was typed since, when its steps go out again.
  restore(earlier: TypingWindow) {
    this.current = mergeWindows(earlier, this.current);
  }

  resolveSource(charDelta: number): ProvenanceSource {
    return sourceOf(this.current, charDelta);
  }

  // Hands over the part of the window that belongs to the first `share` (0..1) of the
  // steps being sent, and keeps the rest for the steps that go out later.
  take(share: number): TypingWindow {
    const w = this.current;
    if (share >= 1) {
      this.current = emptyWindow();
      this.current.composing = w.composing;
      return { ...w, inputTypes: [...w.inputTypes] };
    }
    const keys = Math.round(w.keyCount * share);
    const span = w.tsFirst && w.tsLast ? w.tsLast - w.tsFirst : 0;
    const cut = w.tsFirst ? w.tsFirst + span * share : 0;
    const part: TypingWindow = { ...w, inputTypes: [...w.inputTypes], keyCount: keys, tsLast: cut || w.tsLast, composing: false };
    this.current = { ...w, inputTypes: [...w.inputTypes], keyCount: w.keyCount - keys, tsFirst: cut || w.tsFirst, moveSrc: null };
    return part;
  }

  reset() {
    this.current = emptyWindow();
  }

  flush() {
    if (!this.stream.length) return;
    const events = this.stream;
    this.stream = [];
    try {
      this.onKeyStream(events);
    } catch {
      // handed on once; the stream never holds on to what it gave away
    }
  }
}

export interface ProvenanceOptions {
  onKeyStream: (events: KeyEvent[]) => void;
}

export interface ProvenanceStorage {
  tracker: ProvenanceTracker | null;
}

export const provenance = Extension.create<ProvenanceOptions, ProvenanceStorage>({
  name: 'provenance',

  addOptions() {
    return { onKeyStream: () => {} };
  },

  // made with the editor, so a window can be handed to it before the editor has finished starting
  addStorage() {
    const options = this.options;
    return { tracker: new ProvenanceTracker((events) => options.onKeyStream(events)) };
  },

  onDestroy() {
    this.storage.tracker?.flush();
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    const options = this.options;
    const tracker = () => (storage.tracker ??= new ProvenanceTracker((events) => options.onKeyStream(events)));
    return [
      new Plugin({
        key: provenanceKey,
        props: {
          handleDOMEvents: {
            keydown: (_view, event) => {
              tracker().keyDown(event);
              return false;
            },
            keyup: (_view, event) => {
              tracker().keyUp(event);
              return false;
            },
            beforeinput: (_view, event) => {
              if (!event.defaultPrevented) tracker().input((event as InputEvent).inputType);
              return false;
            },
            compositionstart: () => {
              tracker().compositionStart();
              return false;
            },
            compositionend: () => {
              tracker().compositionEnd();
              return false;
            },
          },
        },
        appendTransaction: (transactions) => {
          tracker().transactions(transactions);
          return null;
        },
      }),
    ];
  },
});

export function trackerOf(editor: { storage: Record<string, any> } | null | undefined): ProvenanceTracker | null {
  return (editor?.storage?.provenance as ProvenanceStorage | undefined)?.tracker ?? null;
}
