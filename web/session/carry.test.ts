import { describe, expect, it } from 'vitest';
import { collab } from '@tiptap/pm/collab';
import { EditorState } from '@tiptap/pm/state';
import { documentSchema } from '@/editor/extensions';
import type { TypingWindow } from '@/editor/provenance';
import { typingWindow } from './testing/typing';
import { carriedStretches, carryOf, frozen, readSnapshot, settlementOf } from './carry';
import type { SessionEditor } from './types';

const docOf = (text: string) => documentSchema.node('doc', null, [documentSchema.node('paragraph', null, text ? [documentSchema.text(text)] : [])]);

// An editor confirmed at version 4 on `base`, with each of `typed` one unconfirmed step at the end.
function editorWith(base: string, ...typed: string[]): SessionEditor {
  let state = EditorState.create({ doc: docOf(base), plugins: [collab({ version: 4 })] });
  for (const t of typed) state = state.apply(state.tr.insertText(t, state.doc.content.size - 1));
  return { state, schema: documentSchema, view: { dispatch: () => {} }, storage: {} };
}

const at = (version: number, text: string) => ({ version, doc: docOf(text).toJSON() });
const replayed = (s: ReturnType<typeof settlementOf>) => s.replay?.steps.length ?? 0;

describe('what a carry settles', () => {
  it.each([
    ['the confirmed document: everything goes on', {}, at(4, 'Hi '), [], 3],
    ['the confirmed document and the unanswered envelope: the rest goes on', { uncertain: { count: 1, window: null } }, at(5, 'Hi A'), [], 2],
    ['the envelope taken though nothing was unanswered: the text is offered', {}, at(5, 'Hi A'), [{ text: 'ABC', cause: { kind: 'changed' } }], 0],
    ['another document: the text is offered', { uncertain: { count: 1, window: null } }, at(9, 'Other'), [{ text: 'ABC', cause: { kind: 'changed' } }], 0],
    [
      'a refusal: the refused text is offered, what followed goes on',
      { refused: { count: 1, reason: 'rate' } },
      at(4, 'Hi '),
      [{ text: 'A', cause: { kind: 'refused', reason: 'rate' } }],
      2,
    ],
    [
      'the document handed on: all of it is offered, none goes on',
      { refused: { count: 3, reason: '' }, giveUp: { kind: 'handed', byName: 'Ann' } },
      at(4, 'Hi '),
      [{ text: 'ABC', cause: { kind: 'handed', byName: 'Ann' } }],
      0,
    ],
  ] as const)('%s', (_name, options, target, unsent, steps) => {
    const settlement = settlementOf(carryOf('s:1', editorWith('Hi ', 'A', 'B', 'C'), target, options));
    expect(settlement.unsent).toEqual(unsent);
    expect(replayed(settlement)).toBe(steps);
  });

  it('reads the replaced editor as it stood once frozen, whatever that editor is given afterwards', () => {
    const editor = editorWith('Hi ', 'A', 'B');
    const carry = frozen(carryOf('s:1', editor, at(4, 'Hi ')));
    // the page gives the same editor the new document in place before it attaches it
    editor.state = editorWith('Hi ').state;
    expect(replayed(settlementOf(carry))).toBe(2);
    expect(replayed(settlementOf(carryOf('s:1', editor, at(4, 'Hi '))))).toBe(0);
  });

  it('gives the unanswered envelope its own typing record ahead of the rest', () => {
    const lost: TypingWindow = { keyCount: 5, inputTypes: ['insertText'], tsFirst: 1, tsLast: 2, composing: false, source: null, moveSrc: null, steps: 9 };
    const carry = frozen(carryOf('s:1', editorWith('Hi ', 'A', 'B'), at(4, 'Hi '), { uncertain: { count: 1, window: lost } }));
    expect(carry.windows).toEqual([{ ...lost, steps: 1 }]);
  });
});

describe('the typing record carried with the steps that go on', () => {
  const w = (steps: number, keyCount: number, moved = false) =>
    typingWindow(steps, keyCount, moved ? { from: 1, to: 2, atVersion: 3, text: 'x' } : null);
  it.each([
    ['all steps go on', [w(2, 4), w(3, 3)], 5, [w(2, 4), w(3, 3)]],
    ['the first stretch was taken', [w(2, 4), w(3, 3)], 3, [w(3, 3)]],
    ['a stretch partly taken keeps its share of keys, not its move', [w(2, 4, true), w(3, 3)], 4, [w(1, 2), w(3, 3)]],
    ['keys pressed that made no step yet stay', [w(2, 4), w(0, 1)], 0, [w(0, 1)]],
  ])('%s', (_name, windows, count, kept) => {
    expect(carriedStretches(windows, count)).toEqual(kept);
  });
});

describe('a snapshot', () => {
  it.each([
    ['whole', { version: 3, doc: docOf('x').toJSON() }, true],
    ['without a version', { doc: docOf('x').toJSON() }, false],
    ['with a negative version', { version: -1, doc: docOf('x').toJSON() }, false],
    ['whose document is not one', { version: 3, doc: { type: 'paragraph' } }, false],
    ['whose document breaks the schema', { version: 3, doc: { type: 'doc', content: [{ type: 'text', text: 'bare' }] } }, false],
    ['that is nothing', null, false],
  ])('%s', (_name, answer, used) => {
    expect(readSnapshot(answer, documentSchema) !== null).toBe(used);
  });
});
