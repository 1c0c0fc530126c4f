import { describe, expect, it } from 'vitest';
import { integrityAnswerSchema, publicShareSchema, replayAnswerSchema, workFiguresSchema } from './analysis';

const t0 = Date.UTC(2026, 2, 3, 9, 30);
const work = {
  wordsFinal: 120,
  charsFinal: 640,
  wordsTyped: 150,
  charsTyped: 800,
  firstActivityAt: '2026-03-03T09:30:00.000Z',
  lastActivityAt: '2026-03-03T10:10:00.000Z',
  elapsedMs: 2_400_000,
  activeMs: 1_800_000,
  effectiveWpm: 4,
  sessions: 1,
  revisionRatio: 1.25,
  deletions: 12,
  internalMoves: 1,
  internalMoveChars: 30,
  blockedPastes: 0,
  timeline: [
    { at: t0, words: 60, chars: 300 },
    { at: t0 + 60_000, words: 90, chars: 500 },
  ],
  nonKeyboardOps: [{ src: 'internal_move', count: 1, chars: 30 }],
  sessionBreakdown: [{ startedAt: '2026-03-03T09:30:00.000Z', activeMs: 1_800_000, words: 150, chars: 800 }],
};
const report = { score: 72, confidence: 'high', summary: 'Steady drafting.', characters: 800, edits: 240, signals: [{ key: 'rhythm', label: 'Rhythm', score: 80 }] };
const answer = (w: unknown = work, extra: Record<string, unknown> = {}) => ({
  title: 'Essay',
  work: w,
  report,
  authors: [{ authorId: 'u1', name: 'Wade', work: w, report }],
  ...extra,
});

describe('the integrity answer', () => {
  it('reads the timeline times as epoch milliseconds, and the other times as ISO texts or numbers', () => {
    const read = integrityAnswerSchema.parse(answer());
    expect(read.work.timeline.map((s) => s.at)).toEqual([t0, t0 + 60_000]);
    expect(read.work.firstActivityAt).toBe(t0);
    expect(read.work.sessionBreakdown[0].startedAt).toBe(t0);
    const numeric = integrityAnswerSchema.parse(answer({ ...work, firstActivityAt: t0, timeline: [{ at: '2026-03-03T09:30:00.000Z', words: 1, chars: 5 }] }));
    expect(numeric.work.firstActivityAt).toBe(t0);
    expect(numeric.work.timeline[0].at).toBe(t0);
  });

  // each odd field costs that figure alone: the rest reads as sent
  it.each<[string, Record<string, unknown>, (w: ReturnType<typeof workFiguresSchema.parse>) => unknown, unknown]>([
    ['a count sent as a text', { deletions: '12' }, (w) => w.deletions, null],
    ['a count that is missing', { sessions: undefined }, (w) => w.sessions, null],
    ['a ratio that is NaN-like', { revisionRatio: 'n/a' }, (w) => w.revisionRatio, null],
    ['a pace sent as null', { effectiveWpm: null }, (w) => w.effectiveWpm, null],
    ['a timeline that is not a list', { timeline: { at: t0 } }, (w) => w.timeline, []],
    ['a timeline slice with an odd time', { timeline: [{ at: 'soon', words: 1, chars: 5 }] }, (w) => w.timeline[0].at, NaN],
    ['a timeline slice with odd counts', { timeline: [{ at: t0, words: null, chars: '5' }] }, (w) => w.timeline[0], { at: t0, words: null, chars: null }],
    ['a timeline entry that is no object', { timeline: [7, { at: t0, words: 1, chars: 5 }] }, (w) => w.timeline.length, 1],
    ['an empty first activity', { firstActivityAt: '' }, (w) => w.firstActivityAt, null],
    ['a first activity that cannot be read', { firstActivityAt: { when: 'then' } }, (w) => w.firstActivityAt, NaN],
    ['a source that is no text', { nonKeyboardOps: [{ src: 5, count: 1, chars: 30 }] }, (w) => w.nonKeyboardOps[0], { src: '', count: 1, chars: 30 }],
  ])('%s', (_name, change, pick, expected) => {
    const read = integrityAnswerSchema.parse(answer({ ...work, ...change }));
    expect(pick(read.work)).toEqual(expected);
    // everything else as sent
    expect(read.work.wordsFinal).toBe(120);
    expect(read.work.activeMs).toBe(1_800_000);
    expect(read.title).toBe('Essay');
    expect(read.authors).toHaveLength(1);
  });

  it('reads odd reports, authors and titles without giving up the rest', () => {
    const read = integrityAnswerSchema.parse(
      answer(work, {
        title: 42,
        report: 'none',
        authors: [
          { authorId: 'u1', name: 'Wade', work, report: { ...report, score: '72', signals: [{ key: 'k', label: 'L', score: 'high' }, 'odd'] } },
          { name: 'No id', work, report },
          { authorId: 'u2', name: null, work: null, report: null },
        ],
      }),
    );
    expect(read.title).toBe('');
    expect(read.report).toBeNull();
    expect(read.authors.map((a) => a.authorId)).toEqual(['u1', 'u2']);
    expect(read.authors[0].report.score).toBeNull();
    expect(read.authors[0].report.summary).toBe('Steady drafting.');
    expect(read.authors[0].report.signals).toEqual([{ key: 'k', label: 'L', score: null }]);
    expect(read.authors[1].name).toBe('');
    expect(read.authors[1].work.charsTyped).toBeNull();
    expect(read.authors[1].work.timeline).toEqual([]);
    expect(read.authors[1].report.signals).toEqual([]);
  });

  it('keeps lists and texts within their bounds', () => {
    const long = 'x'.repeat(5000);
    const read = integrityAnswerSchema.parse(
      answer({ ...work, timeline: Array.from({ length: 10_050 }, (_, i) => ({ at: t0 + i, words: 1, chars: 1 })) }, { title: long }),
    );
    expect(read.work.timeline).toHaveLength(10_000);
    expect(read.title).toHaveLength(1000);
  });

  it('refuses only an answer that is no object at all, which reads as empty figures', () => {
    const read = integrityAnswerSchema.parse(null);
    expect(read.authors).toEqual([]);
    expect(read.work.firstActivityAt).toBeNull();
  });
});

describe('the replay answer', () => {
  const op = (over: Record<string, unknown> = {}) => ({ authorId: 'u1', steps: [], receivedAt: '2026-03-03T09:30:00.000Z', meta: { src: 'keyboard', keyCount: 3, charDelta: 3 }, ...over });

  it.each<[string, unknown, unknown]>([
    ['an ISO time', op(), { authorId: 'u1', receivedAt: t0, meta: { src: 'keyboard', keyCount: 3, charDelta: 3 } }],
    ['an epoch time', op({ receivedAt: t0 }), { receivedAt: t0 }],
    ['odd meta figures', op({ meta: { src: 'dictation', keyCount: '3', charDelta: null } }), { meta: { src: 'dictation', keyCount: null, charDelta: null } }],
    ['no meta', op({ meta: undefined }), { meta: { src: '', keyCount: null, charDelta: null } }],
    ['too many steps', op({ steps: Array.from({ length: 1001 }, () => ({})) }), { steps: [] }],
    ['steps that are no list', op({ steps: 'many' }), { steps: [] }],
  ])('reads an operation with %s', (_name, sent, expected) => {
    const read = replayAnswerSchema.parse({ ops: [op(), sent] });
    expect(read.ops).toHaveLength(2);
    expect(read.ops[1]).toMatchObject(expected as object);
  });

  it('leaves out entries that are no operation and reads a missing list as empty', () => {
    expect(replayAnswerSchema.parse({ ops: [null, 3, op()] }).ops).toHaveLength(1);
    expect(replayAnswerSchema.parse({}).ops).toEqual([]);
  });
});

describe('the public share', () => {
  it('needs an object, and reads odd switches as off and an odd title as empty', () => {
    expect(publicShareSchema.parse({ title: null, doc: { type: 'doc' }, includeAnalysis: 'yes', allowExport: true })).toEqual({
      title: '',
      doc: { type: 'doc' },
      includeAnalysis: false,
      allowExport: true,
    });
    expect(() => publicShareSchema.parse('gone')).toThrow();
  });
});
