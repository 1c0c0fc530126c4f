import { getVersion, sendableSteps } from '@tiptap/pm/collab';
import { Fragment, Slice } from '@tiptap/pm/model';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import { Mapping, ReplaceAroundStep, ReplaceStep, Transform } from '@tiptap/pm/transform';
import type { Step } from '@tiptap/pm/transform';

// The text that unconfirmed steps insert, a line to a block.
export function unsentTextOf(steps: readonly Step[]): string {
  let text = '';
  for (const step of steps) {
    if (!(step instanceof ReplaceStep || step instanceof ReplaceAroundStep)) continue;
    const slice = step.slice;
    if (slice.size) text += slice.content.textBetween(0, slice.content.size, '\n', ' ');
  }
  // a paragraph break at either end is kept: putting the text back splits the block there too
  return /\S/.test(text) ? text.replace(/^ +| +$/g, '') : '';
}

// An unsent text as it goes back in: each line a paragraph, the first and last joined
// to the text around the caret, as pasting plain text does.
export function sliceOfText(schema: Schema, text: string): Slice {
  const paragraph = schema.nodes.paragraph;
  const lines = text.split('\n');
  if (lines.length === 1 || !paragraph) return new Slice(Fragment.from(schema.text(text.replace(/\n/g, ' '))), 0, 0);
  return new Slice(Fragment.from(lines.map((l) => paragraph.create(null, l ? schema.text(l) : null))), 1, 1);
}

export function unconfirmedSteps(state: EditorState): Step[] {
  return (sendableSteps(state)?.steps as Step[] | undefined) ?? [];
}

interface Rebaseable {
  inverted: Step;
}

function unconfirmedOf(state: EditorState): Rebaseable[] | null {
  const plugin = state.plugins.find((p) => (p as unknown as { key: string }).key.startsWith('collab$'));
  const collabState = plugin?.getState(state) as { unconfirmed?: Rebaseable[] } | undefined;
  return collabState?.unconfirmed ?? null;
}

// The document as the server last confirmed it: the editor's document with every
// unconfirmed step undone.
export function confirmedDocOf(state: EditorState): PMNode | null {
  const unconfirmed = unconfirmedOf(state);
  if (!unconfirmed) return null;
  let doc = state.doc;
  for (let i = unconfirmed.length - 1; i >= 0; i--) {
    const result = unconfirmed[i].inverted.apply(doc);
    if (!result.doc) return null;
    doc = result.doc;
  }
  return doc;
}

// A position of the editor's document as it falls in the confirmed one (inside text
// that is not confirmed: where that text begins); null when the steps cannot be undone.
export function confirmedPositionOf(state: EditorState, pos: number): number | null {
  const unconfirmed = unconfirmedOf(state);
  if (!unconfirmed) return null;
  const mapping = new Mapping();
  for (let i = unconfirmed.length - 1; i >= 0; i--) mapping.appendMap(unconfirmed[i].inverted.getMap());
  return mapping.map(pos, -1);
}

// The unconfirmed steps without the first `refused` of them: the later ones mapped
// onto the confirmed document as if the refused ones had never been typed. A later
// step that only made sense inside the refused text is given up with it.
export function withoutRefused(state: EditorState, refused: number): { kept: Step[]; lost: Step[] } | null {
  const unconfirmed = unconfirmedOf(state);
  const steps = unconfirmedSteps(state);
  if (!unconfirmed || unconfirmed.length !== steps.length) return null;
  const tr = new Transform(state.doc);
  for (let i = unconfirmed.length - 1; i >= 0; i--) if (tr.maybeStep(unconfirmed[i].inverted).failed) return null;
  const kept: Step[] = [];
  const lost: Step[] = steps.slice(0, refused);
  let mapFrom = steps.length;
  for (let i = 0; i < steps.length; i++) {
    const mapped = i < refused ? null : steps[i].map(tr.mapping.slice(mapFrom));
    mapFrom--;
    if (mapped && !tr.maybeStep(mapped).failed) {
      (tr.mapping as unknown as { setMirror: (a: number, b: number) => void }).setMirror(mapFrom, tr.steps.length - 1);
      kept.push(mapped);
    } else if (i >= refused) {
      lost.push(steps[i]);
    }
  }
  return { kept, lost };
}

export type CarryPlan =
  | { kind: 'none'; refusedText?: string }
  | { kind: 'carry'; steps: unknown[]; includesUncertain: boolean; refusedText?: string }
  | { kind: 'unsent'; text: string; refusedText?: string };

// Decides what becomes of the editor's unconfirmed steps when it is replaced by a
// new document (a reopened session or a snapshot). When the new document is exactly
// the confirmed one, with or without the envelope whose answer never came, the rest
// is replayed onto it; otherwise the text is offered to the writer to copy.
// With `refused`, the first steps were refused by the server: they are left out and
// their text is given back as `refusedText`; the new document is then the confirmed one.
export function planCarry(
  state: EditorState,
  uncertainCount: number,
  next: { version: number; doc: unknown },
  schema: Schema,
  refused = 0,
): CarryPlan {
  if (refused > 0) return planWithoutRefused(state, refused, next, schema);
  const steps = unconfirmedSteps(state);
  if (!steps.length) return { kind: 'none' };
  const unsent = (): CarryPlan => {
    const text = unsentTextOf(steps);
    return text ? { kind: 'unsent', text } : { kind: 'none' };
  };
  let nextDoc: PMNode;
  try {
    nextDoc = schema.nodeFromJSON(next.doc);
  } catch {
    return unsent();
  }
  const applied = heldOf(state, nextDoc, next.version, uncertainCount);
  if (applied === null) return unsent();
  const rest = steps.slice(applied);
  if (!rest.length) return { kind: 'none' };
  return { kind: 'carry', steps: rest.map((s) => s.toJSON()), includesUncertain: applied === 0 && uncertainCount > 0 };
}

// How many of the unconfirmed steps a new document already holds, when it is the
// confirmed one (none) or the confirmed one with the envelope whose answer never came
// (its `uncertainCount` steps); null when it is neither.
export function heldOf(state: EditorState, next: PMNode, version: number, uncertainCount: number): number | null {
  const confirmed = confirmedDocOf(state);
  if (!confirmed) return null;
  const steps = unconfirmedSteps(state);
  const base = getVersion(state);
  const candidates = uncertainCount > 0 ? [0, Math.min(uncertainCount, steps.length)] : [0];
  for (const applied of candidates) {
    if (version !== base + applied) continue;
    let doc: PMNode = confirmed;
    let ok = true;
    for (let i = 0; i < applied && ok; i++) {
      const r = steps[i].apply(doc);
      if (r.doc) doc = r.doc;
      else ok = false;
    }
    if (ok && doc.eq(next)) return applied;
  }
  return null;
}

function planWithoutRefused(state: EditorState, refused: number, next: { version: number; doc: unknown }, schema: Schema): CarryPlan {
  const steps = unconfirmedSteps(state);
  const split = withoutRefused(state, Math.min(refused, steps.length));
  const confirmed = confirmedDocOf(state);
  if (!split || !confirmed) {
    const text = unsentTextOf(steps);
    return text ? { kind: 'unsent', text } : { kind: 'none' };
  }
  const refusedText = unsentTextOf(split.lost);
  let nextDoc: PMNode | null;
  try {
    nextDoc = schema.nodeFromJSON(next.doc);
  } catch {
    nextDoc = null;
  }
  if (!nextDoc || next.version !== getVersion(state) || !confirmed.eq(nextDoc)) {
    const text = unsentTextOf(split.kept);
    return text ? { kind: 'unsent', text, refusedText } : { kind: 'none', refusedText };
  }
  if (!split.kept.length) return { kind: 'none', refusedText };
  return { kind: 'carry', steps: split.kept.map((s) => s.toJSON()), includesUncertain: false, refusedText };
}
