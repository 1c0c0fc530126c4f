import { describe, expect, it } from 'vitest';
import { barHeights, formatClock, formatDuration, revisionView, scoreBand, sourceName, sourceVariant } from './format';

describe('analysis figures', () => {
  it.each([
    [0, '0s'],
    [999, '0s'],
    [1000, '1s'],
    [59_999, '59s'],
    [61_000, '1m 1s'],
    [3_599_000, '59m 59s'],
    [3_600_000, '1h 0m'],
    [3_660_000, '1h 1m'],
    [90_061_000, '25h 1m'],
    [Number.NaN, '0s'],
  ])('duration of %d ms is %s', (ms, text) => expect(formatDuration(ms)).toBe(text));

  it.each([
    [0, '0:00'],
    [-5000, '0:00'],
    [5000, '0:05'],
    [65_900, '1:05'],
    [3_599_000, '59:59'],
    [3_600_000, '1h 0m'],
    [7_380_000, '2h 3m'],
  ])('replay clock of %d ms is %s', (ms, text) => expect(formatClock(ms)).toBe(text));

  it.each([
    [null, 'muted'],
    [undefined, 'muted'],
    [100, 'success'],
    [70, 'success'],
    [69, 'warning'],
    [40, 'warning'],
    [39, 'destructive'],
    [0, 'destructive'],
  ])('score %s is in the %s band', (score, band) => expect(scoreBand(score)).toBe(band));

  it.each([
    [1.04, '1.04x', true, /^Almost every character/],
    [1.05, '1.05x', false, /^Characters typed divided/],
    [2.5, '2.50x', false, /^Characters typed divided/],
    [null, '-', false, /^Characters typed divided/],
  ])('revision ratio %s shows %s', (ratio, value, warn, hint) => {
    const v = revisionView(ratio);
    expect([v.value, v.warn]).toEqual([value, warn]);
    expect(v.hint).toMatch(hint);
  });

  it.each([
    ['keyboard', 'success', 'keyboard'],
    ['internal_move', 'default', 'internal move'],
    ['undo', 'secondary', 'undo'],
    ['ime', 'secondary', 'ime'],
    ['dictation', 'warning', 'dictation'],
    ['some_new_kind', 'secondary', 'some new_kind'],
  ])('source %s: badge %s, shown as %s', (src, variant, name) => {
    expect(sourceVariant(src)).toBe(variant);
    expect(sourceName(src)).toBe(name);
  });

  it('bars are scaled to the largest slice, never below 2 percent', () => {
    expect(barHeights([0, 50, 100])).toEqual([2, 50, 100]);
    expect(barHeights([0, 0])).toEqual([2, 2]);
  });
});
