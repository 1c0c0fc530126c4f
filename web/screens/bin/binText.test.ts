import { describe, expect, it } from 'vitest';
import { destroyQuestion, emptyBinText, keptText, retentionOf, timeLeft, waitingText } from './binText';

const NOW = Date.parse('2026-03-10T12:00:00Z');
const inMs = (ms: number) => new Date(NOW + ms).toISOString();
const MIN = 60_000;
const HOUR = 60 * MIN;

describe('bin texts', () => {
  it.each<[unknown, string]>([
    [inMs(90 * MIN), '2 hours left'],
    [inMs(30 * MIN), '1 hour left'],
    [inMs(1000), '1 hour left'],
    [inMs(23 * HOUR + 30 * MIN), '1 day left'],
    [inMs(24 * HOUR), '1 day left'],
    [inMs(25 * HOUR), '2 days left'],
    [inMs(30 * 24 * HOUR), '30 days left'],
    [inMs(0), 'due to be destroyed'],
    [inMs(-HOUR), 'due to be destroyed'],
    [undefined, ''],
    ['soon', ''],
  ])('purging at %s reads "%s"', (purgesAt, text) => {
    expect(timeLeft(purgesAt, NOW)).toBe(text);
  });

  it('counts, asks and explains with the server’s period', () => {
    expect(waitingText(1, 1)).toBe('1 document waiting');
    expect(waitingText(40, 25)).toBe('40 documents waiting - showing 25');
    expect(destroyQuestion(1)).toBe('Destroy 1 document and everything recording how it was written?');
    expect(destroyQuestion(3)).toBe('Destroy 3 documents and everything recording how they were written?');
    expect(emptyBinText(undefined)).toBe('Nothing deleted. Documents stay here for 30 days before they are destroyed.');
    expect(emptyBinText(14)).toBe('Nothing deleted. Documents stay here for 14 days before they are destroyed.');
    expect([14, 0, -1, 2.5, '30', null].map(retentionOf)).toEqual([14, undefined, undefined, undefined, undefined, undefined]);
  });

  it.each<[unknown, string]>([
    [0, ', with the record of how it was written'],
    [null, ', with the record of how it was written'],
    [1, ', with all 1 word and the record of how they were typed'],
    [1234, ', with all 1,234 words and the record of how they were typed'],
  ])('a move with %s words says "%s"', (words, part) => {
    expect(keptText(30, words)).toBe(`It stays readable in the bin for 30 days${part}. Restoring returns it at the stage it was on. Nobody can write in it while it waits.`);
  });
});
