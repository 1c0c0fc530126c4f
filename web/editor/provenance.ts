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
  // how many of the unsent steps this stretch of typing made
  steps: number;
}

export const keyStreamLimit = 200;
const inputTypeLimit = 64;

export const provenanceKey = new PluginKey('mirelProvenance');
// the meta of a transaction replaying steps carried over from a replaced editor
export const carriedKey = 'provenanceCarried';

function emptyWindow(): TypingWindow {
  return { keyCount: 0, inputTypes: [], tsFirst: 0, tsLast: 0, composing: false, source: null, moveSrc: null, steps: 0 };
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
    steps: a.steps + b.steps,
  };
}

const copyOf = (w: Readonly<TypingWindow>): TypingWindow => ({ ...w, inputTypes: [...w.inputTypes] });

// The typing record of the steps not yet sent, cut into stretches of one source each:
// keys typed before a toolbar change and the change itself go out in envelopes of
// their own, each labelled with what made it.
export class ProvenanceTracker {
  private earlier: TypingWindow[] = [];
  private current: TypingWindow = emptyWindow();
  private held = new Map<string, number>();
  private stream: KeyEvent[] = [];

  constructor(
    private readonly onKeyStream: (events: KeyEvent[]) => void,
    private readonly clock: () => number = () => performance.now(),
  ) {}

  // The stretch being typed now.
  get window(): Readonly<TypingWindow> {
    return this.current;
  }

  // Starts a new stretch once the current one has made steps.
  private cut() {
    if (!this.current.steps) return;
    this.earlier.push(this.current);
    const next = emptyWindow();
    next.composing = this.current.composing;
    this.current = next;
  }

  private touch(at: number) {
    if (!this.current.tsFirst) this.current.tsFirst = at;
    this.current.tsLast = at;
  }

  keyDown(event: Pick<KeyboardEvent, 'key' | 'code'>) {
    if (keyClassOf(event.key) === 'mod') return;
    // a key after a labelled change starts the writer's own stretch
    if (this.current.source) this.cut();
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
      // carried steps come with the stretches they were typed in (carryIn)
      if (!tr.docChanged || tr.getMeta(carriedKey)) continue;
      let source = (tr.getMeta('provenanceSource') as ProvenanceSource | undefined) ?? null;
      if (!source && isHistoryTransaction(tr)) source = 'undo';
      // steps of another source than the stretch's own start a stretch of their own
      const move = (tr.getMeta('moveSrc') as MoveCapture | undefined) ?? null;
      // so does every move: each carries the hash of its own text
      if ((source !== this.current.source && (source || this.current.source)) || (move && this.current.moveSrc)) this.cut();
      if (source) this.current.source = source;
      if (move) this.current.moveSrc = move;
      this.current.steps += Array.isArray((tr as { steps?: unknown[] }).steps) ? tr.steps.length : 1;
    }
  }

  // Every stretch not yet sent, in order, each with the steps it made.
  stretches(): TypingWindow[] {
    return [...this.earlier, this.current].filter((w) => w.steps > 0 || w.keyCount > 0).map(copyOf);
  }

  // Takes over the stretches of an editor that was replaced before its steps were
  // confirmed, in front of what this editor has recorded itself. Their steps are
  // replayed in a transaction marked with `carriedKey`, so they are not counted twice
  // and each stretch keeps its own source.
  carryIn(stretches: readonly TypingWindow[]) {
    const carried = stretches.map((w) => ({ ...copyOf(w), composing: false }));
    if (!carried.length) return;
    const own = this.current.steps > 0 || this.current.keyCount > 0;
    if (!this.earlier.length && !own) {
      this.current = { ...carried.pop()!, composing: this.current.composing };
      this.earlier = carried;
      return;
    }
    this.earlier = [...carried, ...this.earlier];
  }

  // Puts an envelope's window back in front of what was typed since, when its steps go out again.
  restore(earlier: TypingWindow) {
    if (earlier.steps > 0) this.earlier.unshift(copyOf(earlier));
    else this.current = mergeWindows(earlier, this.current);
  }

  resolveSource(charDelta: number): ProvenanceSource {
    return sourceOf(this.current, charDelta);
  }

  // Makes the stretches stand for exactly `total` unsent steps: a step of a remote
  // change may have dropped one of ours, and text replayed into a new editor is counted
  // with the stretch it was carried in.
  private reconcile(total: number) {
    const all = [...this.earlier, this.current];
    let counted = all.reduce((n, w) => n + w.steps, 0);
    if (counted < total) {
      const last = [...all].reverse().find((w) => w.steps > 0) ?? this.current;
      last.steps += total - counted;
      return;
    }
    for (let i = all.length - 1; i >= 0 && counted > total; i--) {
      const drop = Math.min(all[i].steps, counted - total);
      all[i].steps -= drop;
      counted -= drop;
    }
    this.earlier = this.earlier.filter((w) => w.steps > 0 || w.keyCount > 0);
  }

  // How many of the `total` unsent steps belong to the first stretch: they go out alone.
  firstStretch(total: number): number {
    this.reconcile(total);
    const first = this.earlier.find((w) => w.steps > 0) ?? this.current;
    return Math.max(1, Math.min(total, first.steps || total));
  }

  // Hands over the typing record of the next `count` steps, from the first stretch; a
  // stretch cut in parts gives the share of its keys and time that its first steps take.
  take(count: number): TypingWindow {
    // a stretch of keys with no steps of their own goes with the steps after it
    while (this.earlier.length && this.earlier[0].steps === 0) {
      const empty = this.earlier.shift()!;
      if (this.earlier.length) this.earlier[0] = mergeWindows(empty, this.earlier[0]);
      else this.current = mergeWindows(empty, this.current);
    }
    const fromEarlier = this.earlier.length > 0;
    const w = fromEarlier ? this.earlier[0] : this.current;
    const share = w.steps > 0 ? Math.min(1, count / w.steps) : 1;
    if (share >= 1) {
      if (fromEarlier) this.earlier.shift();
      else {
        this.current = emptyWindow();
        this.current.composing = w.composing;
      }
      return { ...copyOf(w), steps: Math.max(w.steps, count) };
    }
    const keys = Math.round(w.keyCount * share);
    const span = w.tsFirst && w.tsLast ? w.tsLast - w.tsFirst : 0;
    const cut = w.tsFirst ? w.tsFirst + span * share : 0;
    const part: TypingWindow = { ...copyOf(w), keyCount: keys, tsLast: cut || w.tsLast, composing: false, steps: count };
    const rest: TypingWindow = { ...copyOf(w), keyCount: w.keyCount - keys, tsFirst: cut || w.tsFirst, moveSrc: null, steps: w.steps - count };
    if (fromEarlier) this.earlier[0] = rest;
    else this.current = rest;
    return part;
  }

  reset() {
    this.earlier = [];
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

export function trackerOf(editor: { storage: Record<string, unknown> } | null | undefined): ProvenanceTracker | null {
  return (editor?.storage?.provenance as ProvenanceStorage | undefined)?.tracker ?? null;
}
