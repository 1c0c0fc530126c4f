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

  resolveSource(charDelta: number): ProvenanceSource {
    const w = this.current;
    if (w.source && !((w.source === 'toolbar' || w.source === 'autocorrect') && w.keyCount > 0)) return w.source;
    if (w.composing) return 'ime';
    if (charDelta > 0 && w.keyCount === 0) return 'dictation';
    return 'keyboard';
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

  addStorage() {
    return { tracker: null };
  },

  onCreate() {
    this.storage.tracker ??= new ProvenanceTracker((events) => this.options.onKeyStream(events));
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
