import { describe, expect, it } from 'vitest';
import {
  activeTime,
  defaultRange,
  labelledDays,
  nextSort,
  pageOf,
  readReport,
  reportPath,
  safeColour,
  sortWriters,
  targetPct,
  unattributedHint,
  wpmMissingWhy,
  type WriterRow,
} from './report';

const none = { workspaces: [], writers: [], labels: [] };

describe('the report request', () => {
  it.each([
    ['nothing set', { from: '', to: '', ...none }, '/reports'],
    ['a range', { from: '2026-03-01', to: '2026-03-30', ...none }, '/reports?from=2026-03-01T00%3A00%3A00.000Z&to=2026-03-30T23%3A59%3A59.999Z'],
    ['an open start', { from: '', to: '2026-03-30', ...none }, '/reports?to=2026-03-30T23%3A59%3A59.999Z'],
    [
      'lists in the order ticked',
      { from: '', to: '', workspaces: ['w2', 'w1'], writers: ['u1'], labels: ['l3', 'l1'] },
      '/reports?workspaces=w2%2Cw1&writers=u1&labels=l3%2Cl1',
    ],
  ])('%s', (_, query, path) => {
    expect(reportPath(query)).toBe(path);
  });

  it.each([
    ['midday', '2026-03-30T12:00:00.000Z', '2026-03-01', '2026-03-30'],
    ['just after midnight UTC', '2026-03-30T00:00:01.000Z', '2026-03-01', '2026-03-30'],
    ['just before midnight UTC', '2026-03-29T23:59:59.999Z', '2026-02-28', '2026-03-29'],
    ['across a year end', '2026-01-10T08:00:00.000Z', '2025-12-12', '2026-01-10'],
    ['a leap February', '2024-03-15T08:00:00.000Z', '2024-02-15', '2024-03-15'],
  ])('starts on the 30 UTC days ending today: %s', (_, now, from, to) => {
    expect(defaultRange(new Date(now))).toEqual({ from, to });
  });
});

describe('texts', () => {
  it.each([
    [0, 0, 'Nothing delivered in this period.'],
    [0, 120_000, 'Nothing delivered in this period.'],
    [2, 0, 'No writing was recorded against these documents.'],
    [2, 20_000, 'Under half a minute of recorded typing - too little to measure a pace from.'],
  ])('a missing pace with %d delivered and %d ms typed reads %s', (delivered, activeMs, text) => {
    expect(wpmMissingWhy({ delivered, activeMs })).toBe(text);
  });

  it.each([
    [0, '0m'],
    [-5, '0m'],
    [400, '1s'],
    [20_000, '20s'],
    [29_000, '29s'],
    [30_000, '1m'],
    [90_000, '2m'],
    [59 * 60_000, '59m'],
    [60 * 60_000, '1h 0m'],
    [125 * 60_000, '2h 5m'],
  ])('active time %d ms reads %s', (ms, text) => {
    expect(activeTime(ms)).toBe(text);
  });

  it.each([
    [{ wordsAgainstTarget: 900, targetWords: 1000 }, 90],
    [{ wordsAgainstTarget: 1500, targetWords: 1000 }, 150],
    [{ wordsAgainstTarget: 0, targetWords: 400 }, 0],
    [{ wordsAgainstTarget: 700, targetWords: 0 }, null],
  ])('words against target %o is %s', (row, pct) => {
    expect(targetPct(row)).toBe(pct);
  });

  it('words the deliveries that no writer is credited with', () => {
    expect(unattributedHint(0)).toBe('');
    expect(unattributedHint(1)).toMatch(/^ 1 further delivery is not in this table: /);
    expect(unattributedHint(3)).toMatch(/^ 3 further deliveries are not in this table: .* these rows cannot\.$/);
  });

  it.each([
    [1, [0]],
    [10, Array.from({ length: 10 }, (_, i) => i)],
    [11, [0, 2, 4, 6, 8, 10]],
    [25, [0, 3, 6, 9, 12, 15, 18, 21, 24]],
    [26, [0, 3, 6, 9, 12, 15, 18, 21, 24, 25]],
  ])('of %d chart days, labels %o', (n, shown) => {
    const labelled = labelledDays(n);
    expect(labelled.flatMap((on, i) => (on ? [i] : []))).toEqual(shown);
  });
});

describe('paging', () => {
  it('cuts 25 rows into pages of 10, 10 and 5, and keeps a page in range', () => {
    const rows = Array.from({ length: 25 }, (_, i) => i);
    expect([0, 1, 2].map((p) => pageOf(rows, p)).map(({ rows: r, first, last, pages }) => [r.length, first, last, pages])).toEqual([
      [10, 1, 10, 3],
      [10, 11, 20, 3],
      [5, 21, 25, 3],
    ]);
    expect(pageOf(rows, 7).page).toBe(2);
    expect(pageOf([], 0)).toMatchObject({ page: 0, pages: 1, rows: [] });
  });
});

const writer = (name: string, over: Partial<WriterRow> = {}): WriterRow => ({
  userId: name,
  name,
  assigned: 0,
  inProgress: 0,
  inReview: 0,
  delivered: 0,
  wordsAgainstTarget: 0,
  targetWords: 0,
  activeMs: 0,
  wpm: null,
  submitsPerDoc: null,
  commentsPerDoc: null,
  ...over,
});

describe('sorting the writers', () => {
  const rows = [
    writer('bea', { delivered: 2, wordsAgainstTarget: 800, targetWords: 1000, wpm: 30 }),
    writer('Ann', { delivered: 5 }),
    writer('cal', { delivered: 2, wordsAgainstTarget: 1200, targetWords: 1000, wpm: 20 }),
    writer('Dee', { delivered: 0, wpm: 40 }),
  ];
  const names = (key: Parameters<typeof sortWriters>[1]) => sortWriters(rows, key, 'en').map((w) => w.name);

  it.each([
    ['documents, largest first; ties keep the server order', { key: 'delivered', dir: 'desc' }, ['Ann', 'bea', 'cal', 'Dee']],
    ['documents, smallest first', { key: 'delivered', dir: 'asc' }, ['Dee', 'bea', 'cal', 'Ann']],
    ['names ignore case', { key: 'name', dir: 'asc' }, ['Ann', 'bea', 'cal', 'Dee']],
    ['no target goes last, largest first', { key: 'targetPct', dir: 'desc' }, ['cal', 'bea', 'Ann', 'Dee']],
    ['no target goes last, smallest first', { key: 'targetPct', dir: 'asc' }, ['bea', 'cal', 'Ann', 'Dee']],
    ['no pace goes last', { key: 'wpm', dir: 'asc' }, ['cal', 'bea', 'Dee', 'Ann']],
  ] as const)('%s', (_, sort, order) => {
    expect(names(sort)).toEqual(order);
  });

  it.each([
    [{ key: 'delivered', dir: 'desc' }, 'delivered', { key: 'delivered', dir: 'asc' }],
    [{ key: 'delivered', dir: 'asc' }, 'delivered', { key: 'delivered', dir: 'desc' }],
    [{ key: 'delivered', dir: 'desc' }, 'name', { key: 'name', dir: 'asc' }],
    [{ key: 'name', dir: 'desc' }, 'wpm', { key: 'wpm', dir: 'desc' }],
  ] as const)('from %o a click on %s sorts %o', (from, key, to) => {
    expect(nextSort(from, key)).toEqual(to);
  });
});

describe('reading the answer', () => {
  it('keeps only what the screen can show safely', () => {
    const r = readReport({
      totals: { raised: 3, started: 'x', submitted: -1, delivered: Infinity },
      daily: [{ day: '2026-03-01', raised: 1 }, { day: '<b>', raised: 9 }, null, { day: '2026-03-02', started: '4' }],
      workspaces: [{ id: 'w1', name: 'One', color: 'red;background:url(x)' }, { id: 'w1', name: 'Again' }, { name: 'no id' }],
      labels: [{ id: 'l1', name: '<img src=x>', color: '#12ab9f' }],
      byWriter: [{ userId: 'u1', name: 7, wpm: 'fast', activeMs: 61_000 }],
    });
    expect(r.totals).toEqual({ raised: 3, started: 0, submitted: 0, delivered: 0, openInProgress: 0, openInReview: 0 });
    expect(r.daily.map((d) => [d.day, d.raised, d.started])).toEqual([
      ['2026-03-01', 1, 0],
      ['2026-03-02', 0, 0],
    ]);
    expect(r.workspaces).toEqual([{ id: 'w1', name: 'One', color: undefined }]);
    expect(r.labels).toEqual([{ id: 'l1', name: '<img src=x>', color: '#12ab9f' }]);
    expect(r.byWriter[0]).toMatchObject({ name: '7', wpm: null, activeMs: 61_000 });
    expect(r.range).toBeNull();
    expect(readReport('nonsense')).toMatchObject({ totals: null, daily: [], workspaces: [] });
    expect(readReport({ daily: new Array(10_000).fill({ day: '2026-01-01' }) }).daily.length).toBe(4000);
  });

  it.each([
    ['#fff', '#fff'],
    ['#12AB9f', '#12AB9f'],
    ['red', undefined],
    ['#12345', undefined],
    ['#123456;color:red', undefined],
    [42, undefined],
  ])('colour %s is %s', (value, safe) => {
    expect(safeColour(value)).toBe(safe);
  });
});

describe('a filter trigger', async () => {
  const { triggerText } = await import('./ReportFilter');
  const options = [
    { id: 'a', name: 'Alpha' },
    { id: 'b', name: 'Beta' },
  ];
  it.each([
    ['no options', [], [], 'None you run'],
    ['nothing chosen', options, [], 'All you run'],
    ['one chosen', options, ['b'], 'Beta'],
    ['one chosen that is not offered', options, ['gone'], '1 selected'],
    ['several chosen', options, ['b', 'a'], '2 selected'],
  ])('%s', (_, opts, chosen, text) => {
    expect(triggerText(opts, chosen, 'All you run', 'None you run')).toBe(text);
  });
});
