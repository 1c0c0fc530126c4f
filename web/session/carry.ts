// Carrying an editor's unconfirmed steps into the editor built after it: pure, over the
// old editor's state as it stood when its successor began.
import type { Schema } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import { trackerOf } from '@/editor/provenance';
import type { TypingWindow } from '@/editor/provenance';
import { planCarry, unconfirmedSteps, unsentTextOf } from './carryOver';
import { noneUncertain } from './inFlight';
import type { Uncertain } from './inFlight';
import type { KeptCause } from './keptText';
import type { SessionEditor } from './types';

export interface RebuildTarget {
  version: number;
  doc: unknown;
}

// What becomes of a replaced editor's unconfirmed steps, decided when its successor
// attaches so that nothing typed in between is left behind.
export interface Carry {
  readonly key: string;
  readonly from: SessionEditor;
  // the old editor as its successor began, read once
  readonly state: EditorState | null;
  // the typing record of the unconfirmed steps, stretch by stretch, each of one source
  readonly windows: TypingWindow[] | null;
  // the first unconfirmed steps went out and their answer never came
  readonly uncertain: Uncertain;
  // the first `count` unconfirmed steps were refused and leave the editor
  readonly refused: { count: number; reason: string } | null;
  readonly target: RebuildTarget;
  // everything unconfirmed leaves the editor and is offered under this cause
  readonly giveUp: KeptCause | null;
}

export interface CarryOptions {
  uncertain?: Uncertain;
  refused?: Carry['refused'];
  giveUp?: KeptCause | null;
}

export function carryOf(key: string, from: SessionEditor, target: RebuildTarget, { uncertain, refused, giveUp }: CarryOptions = {}): Carry {
  const lost = uncertain && uncertain.count > 0 ? uncertain : noneUncertain;
  return { key, from, state: null, windows: null, uncertain: lost, refused: refused ?? null, target, giveUp: giveUp ?? null };
}

// The carry with the old editor read as it stands now.
export function frozen(carry: Carry): Carry {
  if (carry.state) return carry;
  const stretches = trackerOf(carry.from)?.stretches() ?? [];
  // the envelope whose answer never came holds the first unconfirmed steps
  const { count, window } = carry.uncertain;
  const lost = count > 0 && window ? [{ ...window, steps: count }] : [];
  return { ...carry, state: carry.from.state, windows: [...lost, ...stretches] };
}

// The stretches of the last `count` unconfirmed steps: the first ones were taken by the
// server or refused, and go with the stretches that made them.
export function carriedStretches(windows: readonly TypingWindow[], count: number): TypingWindow[] {
  let drop = Math.max(0, windows.reduce((n, w) => n + w.steps, 0) - count);
  const kept: TypingWindow[] = [];
  for (const w of windows) {
    const gone = Math.min(w.steps, drop);
    drop -= gone;
    if (gone === w.steps && w.steps > 0) continue;
    // a stretch partly taken keeps the share of its keys that its remaining steps make
    const keyCount = gone > 0 ? Math.round((w.keyCount * (w.steps - gone)) / w.steps) : w.keyCount;
    // a move's hash is of its first steps' text, which is gone
    kept.push({ ...w, inputTypes: [...w.inputTypes], keyCount, moveSrc: gone > 0 ? null : w.moveSrc, steps: w.steps - gone });
  }
  return kept;
}

export interface Settlement {
  // texts that do not go on, each with why
  unsent: Array<{ text: string; cause: KeptCause }>;
  // steps that go on in the new editor, with the typing record they were made with
  replay: { steps: unknown[]; stretches: TypingWindow[] } | null;
}

// What a carry leaves for the writer and what it replays onto the new document.
export function settlementOf(carry: Carry): Settlement {
  const read = frozen(carry);
  const state = read.state!;
  if (carry.giveUp) return { unsent: [{ text: unsentTextOf(unconfirmedSteps(state)), cause: carry.giveUp }], replay: null };
  const refused = carry.refused;
  const refusedCause: KeptCause = { kind: 'refused', reason: refused?.reason ?? '' };
  // read against the old editor's schema: documents of two schemas never compare equal
  const plan = planCarry(state, carry.uncertain.count, carry.target, state.schema, refused?.count ?? 0);
  const unsent: Settlement['unsent'] = [];
  if (plan.refusedText) unsent.push({ text: plan.refusedText, cause: refusedCause });
  if (plan.kind === 'unsent') unsent.push({ text: plan.text, cause: refused ? refusedCause : { kind: 'changed' } });
  const replay = plan.kind === 'carry' ? { steps: plan.steps, stretches: carriedStretches(read.windows ?? [], plan.steps.length) } : null;
  return { unsent, replay };
}

// A snapshot is used only when it is whole: a version and a document of the editor's schema.
export function readSnapshot(snap: unknown, schema: Schema | null): RebuildTarget | null {
  const s = snap as { version?: unknown; doc?: unknown } | null;
  if (!s || typeof s !== 'object' || !Number.isInteger(s.version) || (s.version as number) < 0) return null;
  if (!s.doc || typeof s.doc !== 'object' || (s.doc as { type?: unknown }).type !== 'doc') return null;
  if (schema) {
    try {
      schema.nodeFromJSON(s.doc).check();
    } catch {
      return null;
    }
  }
  return { version: s.version as number, doc: s.doc };
}
