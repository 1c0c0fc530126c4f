import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';

// Each request waits for the test to answer it.
const pending: Array<{ path: string; answer: (value: unknown) => void; fail: (error: unknown) => void }> = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string) => new Promise((answer, fail) => pending.push({ path, answer, fail })),
}));
const { ReportsScreen } = await import('./ReportsScreen');

beforeEach(() => {
  pending.length = 0;
});

const DAY = 86_400_000;
const dayOf = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const label = (day: string) => new Date(`${day}T00:00:00Z`).toLocaleDateString(undefined, { day: 'numeric', month: 'short', timeZone: 'UTC' });
const fmt = (n: number) => new Intl.NumberFormat().format(n);

// 25 days, every third one quiet, and 12 writers.
function crafted() {
  const start = Date.parse('2026-02-01T00:00:00.000Z');
  const daily = Array.from({ length: 25 }, (_, i) => {
    const v = i % 3 === 1 ? 0 : i + 1;
    return { day: dayOf(start + i * DAY), raised: v, started: Math.floor(v / 2), submitted: Math.floor(v / 3), delivered: Math.floor(v / 4) };
  });
  const total = (k: 'raised' | 'started' | 'submitted' | 'delivered') => daily.reduce((n, d) => n + d[k], 0);
  const byWriter = Array.from({ length: 12 }, (_, i) => ({
    userId: `u${i}`,
    name: `Writer ${String.fromCharCode(65 + i)}`,
    assigned: i % 4,
    inProgress: i % 2,
    inReview: i % 3 === 0 ? 1 : 0,
    delivered: i % 5,
    wordsAgainstTarget: i % 3 === 0 ? 0 : 500 + i * 100,
    targetWords: i % 3 === 0 ? 0 : 1000,
    activeMs: i === 1 ? 0 : [90_000, 20_000, 125 * 60_000][i % 3],
    wpm: i % 4 === 0 ? null : 20 + i,
    submitsPerDoc: i % 5 === 0 ? null : 1 + i / 10,
    commentsPerDoc: i % 5 === 0 ? null : i / 4,
  }));
  return {
    range: { from: '2026-02-01T00:00:00.000Z', to: '2026-02-25T23:59:59.999Z' },
    totals: { raised: total('raised'), started: total('started'), submitted: total('submitted'), delivered: total('delivered'), openInProgress: 4, openInReview: 2 },
    daily,
    workspaces: [
      { id: 'w1', name: 'Newsroom' },
      { id: 'w2', name: 'Blog' },
    ],
    people: byWriter.map(({ userId, name }) => ({ userId, name })),
    labels: [],
    byWriter,
    deliveredUnattributed: 2,
  };
}

// Answers the latest request for the report (or the one given by its place).
async function answer(value: unknown, at = pending.length - 1) {
  expect(pending.length, 'a report request waiting').toBeGreaterThan(at);
  const [p] = pending.splice(at, 1);
  expect(p.path).toMatch(/^\/reports\?/);
  await act(async () => (value instanceof Error ? p.fail(value) : p.answer(value)));
}
const query = (i = pending.length - 1) => new URLSearchParams(pending[i].path.split('?')[1]);
const cardValue = (name: string) => document.querySelector(`[data-card="${name}"] [data-testid=card-value]`)?.textContent;
const texts = (els: Iterable<Element>) => [...els].map((e) => e.textContent);
const click = (el: Element) => act(async () => void fireEvent.click(el));
// Radix tabs take a left press.
const pickTab = (name: string) => act(async () => void fireEvent.mouseDown(screen.getByRole('tab', { name }), { button: 0 }));
// Opens the start day's picker and clears it: a new query, so a new request.
async function clearStart() {
  await click(screen.getByLabelText('Report starts'));
  await click(screen.getByRole('button', { name: 'Clear' }));
}
// A hint's tooltip, opened from the keyboard.
async function hint(name: string) {
  await act(async () => void fireEvent.focus(screen.getByRole('button', { name })));
  return screen.getByRole('tooltip').textContent;
}

describe('reports', () => {
  it('pages the days and the writers, sorts the writers and words the missing values', async () => {
    render(<ReportsScreen />);
    await answer(crafted());
    const chart = screen.getByTestId('day-chart');
    const labels = texts(within(chart).getAllByTestId('chart-label'));
    expect(labels.flatMap((t, i) => (t ? [i + 1] : []))).toEqual([1, 4, 7, 10, 13, 16, 19, 22, 25]);
    // A quiet day's label is faded.
    expect(within(chart).getAllByTestId('chart-label')[1].getAttribute('class')).toMatch(/opacity-40/);

    await pickTab('By date');
    const table = screen.getByTestId('day-table');
    const pager = within(within(screen.getByTestId('daily')).getByTestId('pager'));
    const rows = () => table.querySelectorAll('tbody tr');
    expect(rows()).toHaveLength(10);
    expect(pager.getByTestId('pager-text').textContent).toBe(`${label('2026-02-01')} to ${label('2026-02-10')} · 1-10 of 25`);
    expect((pager.getByRole('button', { name: 'Previous' }) as HTMLButtonElement).disabled).toBe(true);
    const body = crafted();
    const foot = texts(table.querySelectorAll('tfoot td'));
    expect(foot).toEqual(['Total all 25 days', ...(['raised', 'started', 'submitted', 'delivered'] as const).map((k) => fmt(body.totals[k]))]);
    expect(rows()[1].getAttribute('class')).toMatch(/opacity/);
    expect(texts(rows()[1].querySelectorAll('td'))).toEqual([label('2026-02-02'), '-', '-', '-', '-']);
    await click(pager.getByRole('button', { name: 'Next' }));
    await click(pager.getByRole('button', { name: 'Next' }));
    expect(rows()).toHaveLength(5);
    expect(pager.getByTestId('pager-page').textContent).toBe('3 / 3');
    expect((pager.getByRole('button', { name: 'Next' }) as HTMLButtonElement).disabled).toBe(true);
    expect(texts(table.querySelectorAll('tfoot td'))).toEqual(foot);

    const writers = screen.getByTestId('writer-table');
    const names = () => texts(writers.querySelectorAll('tbody tr td:first-child'));
    const sortButton = (name: string) => within(writers.querySelector('thead')!).getByRole('button', { name });
    const head = (name: string) => sortButton(name).closest('th')!;
    const writerPager = within(screen.getAllByTestId('pager').at(-1)!);
    expect(head('Documents').getAttribute('aria-sort')).toBe('descending');
    expect(head('Writer').getAttribute('aria-sort')).toBe('none');
    expect(names().slice(0, 4)).toEqual(['Writer E', 'Writer J', 'Writer D', 'Writer I']);
    expect(writerPager.getByTestId('pager-text').textContent).toBe('1-10 of 12 writers');
    await click(writerPager.getByRole('button', { name: 'Next' }));
    expect(writers.querySelectorAll('tbody tr')).toHaveLength(2);

    // A new sort goes back to the first page; no target sorts last either way.
    await click(sortButton('Words vs target'));
    expect(writerPager.getByTestId('pager-page').textContent).toBe('1 / 2');
    expect(head('Words vs target').getAttribute('aria-sort')).toBe('descending');
    expect(names().slice(0, 2)).toEqual(['Writer L', 'Writer K']);
    await click(sortButton('Words vs target'));
    expect(head('Words vs target').getAttribute('aria-sort')).toBe('ascending');
    expect(names().slice(0, 2)).toEqual(['Writer B', 'Writer C']);
    await click(writerPager.getByRole('button', { name: 'Next' }));
    expect(names()).toEqual(['Writer G', 'Writer J']);
    await click(sortButton('Writer'));
    expect(names().slice(0, 3)).toEqual(['Writer A', 'Writer B', 'Writer C']);

    // Cells: percentages with their words, times, one decimal, and why a value is missing.
    const row = (name: string) => [...writers.querySelectorAll('tbody tr')].find((r) => r.textContent?.includes(name))!.querySelectorAll('td');
    const why = (name: string, i: number) => row(name)[i].querySelector('span')?.getAttribute('title');
    expect(texts(row('Writer B')).slice(4)).toEqual(['1', `60%600 / ${fmt(1000)}`, '-', '21', (1.1).toLocaleString(undefined, { minimumFractionDigits: 1 }), (0.3).toLocaleString(undefined, { minimumFractionDigits: 1 })]);
    expect(why('Writer B', 6)).toBe('No writing was recorded against these documents.');
    expect(why('Writer A', 5)).toBe('Nothing delivered in this period.');
    expect(row('Writer A')[6].textContent).toBe('2m');
    expect(row('Writer C')[6].textContent).toBe('2h 5m');
    expect(why('Writer D', 5)).toBe('None of these briefs set a word range.');
    // no pace: for nothing delivered that is the reason, the short-typing hint only with something delivered
    expect(why('Writer A', 7)).toBe('Nothing delivered in this period.');
    expect(why('Writer E', 7)).toBe('Under half a minute of recorded typing - too little to measure a pace from.');

    expect(await hint('What Documents means')).toMatch(/Documents approved inside the selected dates\. 2 further deliveries are not in this table/);
    expect(await hint('What Holding now means')).toMatch(/^What each writer has on them today\./);
  });

  it('keeps the report on a failure, and never lets an older answer replace a newer one', async () => {
    render(<ReportsScreen />);
    expect(screen.getByTestId('report-loading').textContent).toMatch(/Reading the report…/);
    expect([...query().keys()]).toEqual(['from', 'to']);
    // The first answer is late: the second, asked later, arrives first.
    await clearStart();
    expect(pending).toHaveLength(2);
    expect(query().has('from')).toBe(false);
    await answer(crafted());
    const slow = { ...crafted(), totals: { ...crafted().totals, raised: 999 } };
    await answer(slow, 0);
    expect(screen.queryByTestId('report-spinner')).toBeNull();
    const shown = cardValue('Raised');
    expect(shown).toBe(fmt(crafted().totals.raised));

    await click(screen.getByRole('button', { name: 'Reset' }));
    await answer(new ApiError(500, { error: 'server_error' }));
    expect(screen.getByRole('alert').textContent).toBe('Could not read the report.');
    expect(cardValue('Raised')).toBe(shown);

    await click(document.querySelector('[data-filter="Workspaces"]')!);
    await click(within(screen.getByTestId('filter-workspaces')).getByLabelText('Blog'));
    expect(query().get('workspaces')).toBe('w2');
    await answer({ ...crafted(), totals: { ...crafted().totals, raised: 7 } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(cardValue('Raised')).toBe('7');
  });
});

