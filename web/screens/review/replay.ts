// The replay's document states and its stops: state 0 is the empty document,
// state i adds every step of operation i; a step that cannot be read or
// applied is skipped and the replay goes on.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { ReplayOp } from '@/contract';
import { contentLimits, documentSchema, emptyDocument, readSteps } from '@/editor';

export type { ReplayOp };

function applyOp(doc: PMNode, op: ReplayOp): PMNode {
  for (const json of op.steps) {
    try {
      const [step] = readSteps(documentSchema, [json]);
      const result = step.apply(doc);
      if (result.doc && result.doc.content.size <= contentLimits.contentSize) doc = result.doc;
    } catch {
      // unreadable or out of place: skipped
    }
  }
  return doc;
}

// The states, each built once, as far as they have been asked for: the first
// frame does not wait for the whole record.
export class ReplayStates {
  private readonly states: PMNode[];

  constructor(private readonly ops: readonly ReplayOp[]) {
    this.states = [documentSchema.nodeFromJSON(emptyDocument)];
  }

  get built(): number {
    return this.states.length;
  }

  at(i: number): PMNode {
    const last = Math.max(0, Math.min(i, this.ops.length));
    while (this.states.length <= last) {
      this.states.push(applyOp(this.states[this.states.length - 1], this.ops[this.states.length - 1]));
    }
    return this.states[last];
  }
}

export function replayStates(ops: readonly ReplayOp[]): PMNode[] {
  const states = new ReplayStates(ops);
  return ops.length === 0 ? [states.at(0)] : Array.from({ length: ops.length + 1 }, (_, i) => states.at(i));
}

// Built once per list of operations, however often the player appears.
const built = new WeakMap<readonly ReplayOp[], ReplayStates>();
export function statesOf(ops: readonly ReplayOp[]): ReplayStates {
  let states = built.get(ops);
  if (!states) {
    states = new ReplayStates(ops);
    built.set(ops, states);
  }
  return states;
}

// Operation numbers (1-based) the player stops at.
export function replayStops(ops: readonly ReplayOp[], only: string): number[] {
  const stops: number[] = [];
  ops.forEach((op, i) => {
    if (only === 'all' || op.authorId === only) stops.push(i + 1);
  });
  return stops;
}

// Stops are ascending: a binary search keeps stepping quick on long replays.
function firstAbove(stops: readonly number[], p: number): number {
  let lo = 0;
  let hi = stops.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (stops[mid] > p) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

export function nextStop(stops: readonly number[], p: number): number {
  const i = firstAbove(stops, p);
  return i < stops.length ? stops[i] : p;
}

export function previousStop(stops: readonly number[], p: number): number {
  const i = firstAbove(stops, p - 1) - 1;
  return i >= 0 ? stops[i] : 0;
}

// How many stops lie at or before p: the slider's value and the edit count.
export function stopsUpTo(stops: readonly number[], p: number): number {
  return firstAbove(stops, p);
}

function timeOf(op: ReplayOp | undefined): number {
  const t = op?.receivedAt;
  return t != null && Number.isFinite(t) ? t : 0;
}

export function elapsedAt(ops: readonly ReplayOp[], p: number): number {
  return p <= 0 || ops.length === 0 ? 0 : timeOf(ops[p - 1]) - timeOf(ops[0]);
}

export function totalTime(ops: readonly ReplayOp[]): number {
  return ops.length === 0 ? 0 : timeOf(ops[ops.length - 1]) - timeOf(ops[0]);
}

export function isBlank(doc: PMNode): boolean {
  return doc.textContent.trim() === '';
}
