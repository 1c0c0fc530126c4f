// The reports screen against the fake account API: the first range, the
// filters, the chart and the empty states. The tables' paging, sorting and
// wording, failures and late answers are in web/screens/reports/ReportsScreen.test.tsx.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const WIDE = { width: 1440, height: 900 };
const NEWSROOM = '20000000-0000-4000-8000-000000000001';
const BLOG = '20000000-0000-4000-8000-000000000002';
const DAY = 86_400_000;

let rig;
useRig((r) => (rig = r));

const dayOf = (ms) => new Date(ms).toISOString().slice(0, 10);
const reportRequests = async () => (await rig.requests('/reports')).filter((r) => r.method === 'GET');
const lastQuery = async () => new URLSearchParams((await reportRequests()).at(-1)?.query ?? '');
// Day and number texts in the page's own locale.
let locale;
const label = (day) => new Date(`${day}T00:00:00Z`).toLocaleDateString(locale, { day: 'numeric', month: 'short', timeZone: 'UTC' });
const fmt = (n) => new Intl.NumberFormat(locale).format(n);

async function openReports(options = {}) {
  const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: WIDE, ...options });
  await page.getByTestId('document-count').waitFor();
  await page.getByRole('button', { name: 'Reports', exact: true }).click();
  await page.getByTestId('reports-screen').waitFor();
  locale = await page.evaluate(() => navigator.language);
  return page;
}

const cardValue = (page, name) => page.locator(`[data-card="${name}"] [data-testid=card-value]`).textContent();
const script = (rule) => rig.api('/__control/script', { method: 'POST', body: rule });

// A crafted answer: 25 days, every third one quiet, and 12 writers.
function crafted() {
  const start = Date.parse('2026-02-01T00:00:00.000Z');
  const daily = Array.from({ length: 25 }, (_, i) => {
    const v = i % 3 === 1 ? 0 : i + 1;
    return { day: dayOf(start + i * DAY), raised: v, started: Math.floor(v / 2), submitted: Math.floor(v / 3), delivered: Math.floor(v / 4) };
  });
  const total = (k) => daily.reduce((n, d) => n + d[k], 0);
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
    workspaces: [{ id: NEWSROOM, name: 'Newsroom' }],
    people: byWriter.map(({ userId, name }) => ({ userId, name })),
    labels: [],
    byWriter,
    deliveredUnattributed: 2,
  };
}

describe('reports', () => {
  it('opens on the 30 days ending today with the cards, the chart and the range line', async () => {
    const page = await openReports();
    await page.getByTestId('report-cards').waitFor();
    const now = Date.now();
    const q = await lastQuery();
    assert.deepEqual([...q.keys()], ['from', 'to']);
    assert.equal(q.get('from'), `${dayOf(now - 29 * DAY)}T00:00:00.000Z`);
    assert.equal(q.get('to'), `${dayOf(now)}T23:59:59.999Z`);
    assert.match((await reportRequests()).at(-1).query, /from=\d{4}-\d\d-\d\dT00%3A00%3A00\.000Z&to=/);

    const answer = (await rig.api(`/reports?${q}`, { headers: { authorization: `Bearer ${await rig.signIn('admin@demo.mirel.test')}` } })).body;
    for (const [card, key] of [['Raised', 'raised'], ['Delivered', 'delivered'], ['In progress', 'started'], ['In review', 'submitted']]) {
      assert.equal(await cardValue(page, card), fmt(answer.totals[key]), card);
    }
    await page.locator('[data-card="In review"]').hover();
    await page.getByRole('tooltip').filter({ hasText: `Sent for review in this period. ${answer.totals.openInReview} are waiting on a manager right now.` }).first().waitFor();

    const chart = page.getByTestId('day-chart');
    assert.equal(await chart.locator('g[data-day]').count(), 30);
    assert.equal(await chart.locator('path[data-series]').count(), 120);
    const labels = await chart.getByTestId('chart-label').allTextContents();
    assert.deepEqual(labels.flatMap((t, i) => (t ? [i] : [])), [0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 29]);
    assert.equal(labels[29], label(dayOf(now)));
    // wider than its place, the chart opens at the newest day
    assert.equal(await chart.evaluate((box) => box.scrollWidth > box.clientWidth && box.scrollLeft + box.clientWidth >= box.scrollWidth - 1), true);
    // Bars: heights against the greatest value, a stub for zero, a hover title each.
    const bars = await chart.locator('path[data-series]').evaluateAll((els) =>
      els.map((e) => ({ value: Number(e.dataset.value), h: e.getBBox().height, fill: e.getAttribute('class'), title: e.querySelector('title').textContent })),
    );
    const top = Math.max(...bars.map((b) => b.value));
    for (const b of bars) assert.ok(Math.abs(b.h - (b.value === 0 ? 2 : Math.max(3, (b.value / top) * 200))) < 0.01, JSON.stringify(b));
    assert.ok(bars.filter((b) => b.value === 0).every((b) => b.fill.includes('fill-border')));
    assert.match(bars[1].title, new RegExp(`^${label(answer.daily[0].day)} · In progress: \\d+$`));
    assert.equal(await page.getByTestId('report-range').textContent(), `${dayOf(now - 29 * DAY)} to ${dayOf(now)}, UTC.`);
    assert.deepEqual(await page.getByTestId('legend').locator('li').allTextContents(), ['Raised', 'In progress', 'In review', 'Delivered']);
    // the card's tooltip gone before the shot: after leaving its card the tip waits for a
    // move outside the way to it, so the pointer moves twice
    await page.mouse.move(0, 0);
    await page.mouse.move(1, 1);
    await until(async () => (await page.getByRole('tooltip').count()) === 0, 'the tooltip closed');
    await animationsDone(page);
    await screenshot(page, 'reports');
  });

  it('sends the filters in the order ticked, and Reset goes back to the start', async () => {
    const page = await openReports();
    await page.getByTestId('report-cards').waitFor();
    const trigger = (name) => page.locator(`[data-filter="${name}"]`);
    assert.equal(await trigger('Workspaces').textContent(), 'All you run');

    await trigger('Workspaces').click();
    const popover = page.getByTestId('filter-workspaces');
    await popover.getByLabel('Blog').click();
    await until(async () => (await lastQuery()).get('workspaces') === BLOG, 'one workspace');
    assert.equal(await trigger('Workspaces').textContent(), 'Blog');
    await popover.getByLabel('Newsroom').click();
    await until(async () => (await lastQuery()).get('workspaces') === `${BLOG},${NEWSROOM}`, 'two workspaces, in order');
    assert.match((await reportRequests()).at(-1).query, new RegExp(`workspaces=${BLOG}%2C${NEWSROOM}`));
    assert.equal(await trigger('Workspaces').textContent(), '2 selected');
    await page.keyboard.press('Escape');
    await until(async () => page.evaluate(() => document.activeElement?.dataset.filter === 'Workspaces'), 'the focus back on the trigger');

    await trigger('Writers').click();
    await page.getByTestId('filter-writers').getByLabel('Wade Writer').click();
    await until(async () => (await lastQuery()).get('writers') === '10000000-0000-4000-8000-000000000004', 'a writer');
    await page.keyboard.press('Escape');
    await trigger('Labels').click();
    await page.getByTestId('filter-labels').getByLabel('Feature').click();
    await page.getByTestId('filter-labels').getByLabel('Urgent').click();
    await until(async () => (await lastQuery()).get('labels')?.split(',').length === 2, 'two labels');
    await page.getByTestId('filter-labels').getByRole('button', { name: 'All' }).click();
    await until(async () => !(await lastQuery()).has('labels'), 'labels cleared by "All"');
    await page.keyboard.press('Escape');

    // A custom start day: the request starts on it; the end cannot go before it.
    const start = dayOf(Date.now() - 6 * DAY);
    await page.getByLabel('Report starts').click();
    for (let i = 0; i < 3 && !(await page.locator(`[role=dialog] [data-day="${start}"]`).count()); i++) await page.getByRole('button', { name: 'Next month' }).click();
    await page.locator(`[role=dialog] [data-day="${start}"]`).first().click();
    await until(async () => (await lastQuery()).get('from') === `${start}T00:00:00.000Z`, 'the custom start');
    await page.getByLabel('Report ends').click();
    // the start's picker may still be closing
    await until(async () => (await page.locator('[role=dialog]').count()) === 1, 'only the end picker open');
    const cells = await page.locator('[role=dialog] [data-day]').evaluateAll((els) => els.map((e) => [e.dataset.day, e.getAttribute("aria-disabled") === "true"]));
    assert.ok(cells.every(([d, disabled]) => disabled === d < start), `the end cannot go before the start: ${JSON.stringify(cells)}`);
    await page.getByRole('button', { name: 'Clear' }).click();
    await until(async () => !(await lastQuery()).has('to'), 'an open end');
    await page.getByTestId('report-cards').waitFor();

    await page.getByRole('button', { name: 'Reset' }).click();
    await until(async () => [...(await lastQuery()).keys()].join() === 'from,to', 'the reset query');
    const q = await lastQuery();
    assert.equal(q.get('from'), `${dayOf(Date.now() - 29 * DAY)}T00:00:00.000Z`);
    assert.equal(await trigger('Workspaces').textContent(), 'All you run');
  });

  it('shows the empty states: no workspaces run, none selected, and only quiet days', async () => {
    const quiet = { ...crafted(), daily: crafted().daily.map((d) => ({ ...d, raised: 0, started: 0, submitted: 0, delivered: 0 })), byWriter: [] };
    quiet.totals = { raised: 0, started: 0, submitted: 0, delivered: 0, openInProgress: 0, openInReview: 0 };
    await script({ method: 'GET', path: '/reports', status: 200, body: quiet });
    const page = await openReports();
    await page.getByText('Nothing happened in these dates. Widen the range, or clear the filters.').waitFor();
    await page.getByText('Nobody holds work or delivered any in these dates.').waitFor();
    assert.equal(await cardValue(page, 'Raised'), '0');
    await page.mouse.move(0, 0);
    await screenshot(page, 'reports-quiet');

    // Every workspace filtered away, then a person who runs none.
    await script({ method: 'GET', path: '/reports', status: 200, body: { workspaces: [{ id: BLOG, name: 'Blog' }], people: [], labels: [] } });
    await page.getByLabel('Report starts').click();
    await page.getByRole('button', { name: 'Clear' }).click();
    await page.getByText('No workspaces are selected. Choose at least one above.').waitFor();
    await script({ method: 'GET', path: '/reports', status: 200, body: { workspaces: [], people: [], labels: [] } });
    await page.getByRole('button', { name: 'Reset' }).click();
    await page.getByText('Nothing to report on yet - you are not an admin or an editor of any workspace.').waitFor();
    assert.equal(await page.locator('[data-filter="Workspaces"]').textContent(), 'None you run');
    assert.equal(await page.locator('[data-filter="Workspaces"]').isDisabled(), true);
    await screenshot(page, 'reports-empty');
  });
});
