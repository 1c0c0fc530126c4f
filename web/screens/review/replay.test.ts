import { describe, expect, it } from 'vitest';
import { ReplaceStep } from '@tiptap/pm/transform';
import { Fragment, Slice } from '@tiptap/pm/model';
import { documentSchema } from '@/editor';
import type { ReplayOp } from './replay';
import { elapsedAt, isBlank, nextStop, previousStop, replayStates, replayStops, stopsUpTo, totalTime } from './replay';

const insert = (pos: number, text: string) => new ReplaceStep(pos, pos, new Slice(Fragment.from(documentSchema.text(text)), 0, 0)).toJSON();
const remove = (from: number, to: number) => new ReplaceStep(from, to, Slice.empty).toJSON();
const op = (authorId: string, steps: unknown[], second: number): ReplayOp => ({
  authorId,
  steps,
  receivedAt: Date.UTC(2026, 0, 1, 9, 0, second),
  meta: { src: 'keyboard', keyCount: 1, charDelta: 1 },
});

describe('replay states', () => {
  const ops = [
    op('a', [insert(1, 'Hello')], 0),
    op('b', [insert(6, ' world')], 2),
    // an unreadable step, one out of range and a good one in the same operation
    op('a', [{ stepType: 'nonsense' }, insert(500, 'x'), remove(1, 2)], 5),
    op('b', ['not even an object', null], 65),
  ];

  it('starts empty, applies every step of each operation in order and skips what cannot apply', () => {
    const texts = replayStates(ops).map((d) => d.textContent);
    expect(texts).toEqual(['', 'Hello', 'Hello world', 'ello world', 'ello world']);
  });

  it('a step that would insert a node the schema refuses is skipped', () => {
    const bad = { stepType: 'replace', from: 1, to: 1, slice: { content: [{ type: 'script', text: 'x' }] } };
    expect(replayStates([op('a', [bad, insert(1, 'ok')], 0)]).map((d) => d.textContent)).toEqual(['', 'ok']);
  });

  it('stops are every operation, or one writer’s', () => {
    expect(replayStops(ops, 'all')).toEqual([1, 2, 3, 4]);
    expect(replayStops(ops, 'b')).toEqual([2, 4]);
    expect(replayStops(ops, 'nobody')).toEqual([]);
  });

  it.each([
    // stops, p, next, previous, stops up to p
    [[2, 4], 0, 2, 0, 0],
    [[2, 4], 2, 4, 0, 1],
    [[2, 4], 3, 4, 2, 1],
    [[2, 4], 4, 4, 2, 2],
    [[], 0, 0, 0, 0],
    [[1, 2, 3], 3, 3, 2, 3],
  ])('stops %j at %d: next %d, previous %d, %d up to it', (stops, p, next, prev, rank) => {
    expect([nextStop(stops, p), previousStop(stops, p), stopsUpTo(stops, p)]).toEqual([next, prev, rank]);
  });

  it('the clock runs from the first operation', () => {
    expect([elapsedAt(ops, 0), elapsedAt(ops, 1), elapsedAt(ops, 3), totalTime(ops)]).toEqual([0, 0, 5000, 65_000]);
    expect(totalTime([])).toBe(0);
  });

  it('a document of white space only is blank', () => {
    const states = replayStates([op('a', [insert(1, '   ')], 0), op('a', [insert(4, 'x')], 1)]);
    expect(states.map(isBlank)).toEqual([true, true, false]);
  });
});
