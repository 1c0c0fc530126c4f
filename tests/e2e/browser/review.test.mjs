// The review page and the writing analysis against the fake's long record of
// writing: the work summary, the replay's controls and the integrity cards.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { DOCS, openEditorPage } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

const INTERVIEW = '30000000-0000-4000-8000-000000000003';
const WIDE = { width: 1440, height: 1000 };
let rig;
useRig((r) => (rig = r));

async function openReview(doc = INTERVIEW) {
  const token = await rig.signIn('editor@demo.mirel.test');
  const opened = await rig.open(`/documents/${doc}/review`, { token, viewport: WIDE });
  return opened;
}

const position = async (page) => Number(await page.getByTestId('replay').getAttribute('data-position'));

describe('review page', () => {
  it('shows the work summary, then replays step by step, by the slider and playing', async () => {
    const { page, errors } = await openReview();
    await page.getByRole('heading', { name: 'Interview: the lighthouse keeper' }).waitFor();
    await page.getByText('How this document was written').waitFor();
    const tile = (label) => page.locator(`[data-tile="${label}"]`);
    await tile('Length').waitFor();
    for (const label of ['Active writing', 'Wall clock', 'Effective pace', 'Sittings', 'Revision', 'Corrections', 'Internal moves', 'Paste blocked']) {
      assert.equal(await tile(label).count(), 1, label);
    }
    assert.match(await tile('Length').locator('[data-value]').textContent(), /^[\d,.\s]+ words$/);
    assert.equal(await tile('Paste blocked').getAttribute('data-tone'), 'warning');
    assert.match(await tile('Sittings').locator('[data-value]').textContent(), /^3$/);
    await page.getByTestId('timeline').waitFor();
    await page.getByTestId('sittings').waitFor();
    await page.getByTestId('non-keyboard').getByText('Internal move', { exact: true }).waitFor();
    await tile('Revision').hover();
    await page.getByRole('tooltip').filter({ hasText: 'Characters typed divided by characters' }).first().waitFor();
    await screenshot(page, 'review-summary');

    await page.getByRole('tab', { name: 'Replay' }).click();
    const replay = page.getByTestId('replay');
    const step = page.getByTestId('replay-step');
    await replay.waitFor();
    const total = Number((await step.textContent()).match(/of ([\d,]+)/)[1].replace(/,/g, ''));
    assert.ok(total >= 10_000, String(total));
    assert.equal(await position(page), 1);
    assert.equal(await page.getByTestId('replay-clock').textContent().then((t) => t.startsWith('0:00 / ')), true);

    await page.getByRole('button', { name: 'Step forward' }).click();
    await until(async () => (await position(page)) === 2, 'step 2');
    assert.match(await step.textContent(), /^step 2 of /);
    for (let i = 0; i < 2; i++) await page.getByRole('button', { name: 'Step back' }).click();
    await until(async () => (await position(page)) === 0, 'the empty document');
    assert.equal(await step.textContent(), 'Empty document - press play to watch it being written');
    await replay.getByText('(empty)').waitFor();

    // the slider's End key goes to the finished text
    await page.getByRole('slider').focus();
    await page.keyboard.press('End');
    await until(async () => (await position(page)) === total, 'the last step');
    const finished = await page.getByTestId('replay-frame').textContent();
    const server = (await rig.api(`/__control/doc/${INTERVIEW}`)).body.text;
    assert.equal(finished.replace(/\s+/g, ''), server.replace(/\s+/g, ''));

    // Play at the last stop starts again from the empty document
    await page.getByRole('combobox', { name: 'Speed' }).click();
    await page.getByRole('option', { name: '10x' }).click();
    await page.getByRole('button', { name: 'Play', exact: true }).click();
    await until(async () => (await replay.getAttribute('data-playing')) === 'true', 'playing');
    await until(async () => {
      const p = await position(page);
      return p > 40 && p < total;
    }, 'playing from the start');
    await page.getByRole('button', { name: 'Pause', exact: true }).click();
    await until(async () => (await replay.getAttribute('data-playing')) === 'false', 'paused');
    const paused = await position(page);
    assert.equal(await position(page), paused);
    assert.match(await page.getByTestId('replay-info').textContent(), /(Wade Writer|Eddie Editor|Wren Writer).+keys, .+ chars/);
    await screenshot(page, 'review-replay-midway');

    // near the finished text the frame scrolls itself to the changed block, and the controls stay in view
    await page.getByRole('slider').focus();
    await page.keyboard.press('End');
    for (let i = 0; i < 200; i++) await page.keyboard.press('ArrowLeft');
    await page.getByRole('button', { name: 'Play', exact: true }).click();
    await until(async () => (await position(page)) > total - 150, 'playing near the end');
    assert.equal(await page.locator('[data-replay-box]').evaluate((box) => box.scrollHeight > box.clientHeight && box.scrollTop > 0), true, 'the frame follows the text');
    const pause = await page.getByRole('button', { name: 'Pause', exact: true }).boundingBox();
    assert.ok(pause && pause.y >= 0 && pause.y + pause.height <= page.viewportSize().height, 'the controls stay in view');
    await page.getByRole('button', { name: 'Pause', exact: true }).click();
    await until(async () => (await replay.getAttribute('data-playing')) === 'false', 'paused near the end');

    await page.getByRole('tab', { name: 'Integrity' }).click();
    const cards = page.getByTestId('integrity-card');
    await until(async () => (await cards.count()) === 3, 'one card per author');
    assert.deepEqual((await cards.locator('[data-author-name]').allTextContents()).sort(), ['Eddie Editor', 'Wade Writer', 'Wren Writer']);
    await screenshot(page, 'review-integrity');
    assert.deepEqual(errors, []);
  });

  it('shows integrity texts and bands exactly, and the empty states', async () => {
    const report = (score, confidence, signals = []) => ({ score, confidence, summary: `Summary ${score}`, characters: 1234, edits: 1, signals });
    const work = { wordsFinal: 0, charsFinal: 0, wordsTyped: 0, charsTyped: 0, firstActivityAt: '', lastActivityAt: '', elapsedMs: 0, activeMs: 0, effectiveWpm: null, sessions: 0, revisionRatio: null, deletions: 0, internalMoves: 0, internalMoveChars: 0, blockedPastes: 0, timeline: [], nonKeyboardOps: [], sessionBreakdown: [] };
    const authors = [
      ['a', 'Seventy', report(70, 'high', [{ key: 's1', label: 'Seventy', score: 70 }, { key: 's2', label: 'Forty', score: 40 }, { key: 's3', label: 'Thirty-nine', score: 39 }, { key: 's4', label: 'None', score: null }])],
      ['b', 'Forty', report(40, 'low')],
      ['c', 'Thirty-nine', report(39, 'none')],
      ['d', 'Nobody knows', report(null, 'medium')],
    ].map(([authorId, name, r]) => ({ authorId, name, work, report: r }));
    await rig.api('/__control/script', {
      method: 'POST',
      body: { rules: [{ method: 'GET', path: `/docs/${INTERVIEW}/integrity`, status: 200, body: { title: 'Crafted', work, report: null, authors } }, { method: 'GET', path: `/docs/${INTERVIEW}/replay`, status: 200, body: { ops: [] } }] },
    });
    const { page } = await openReview();
    await page.getByTestId('work-summary-empty').getByText('No writing has been recorded for this document yet.').waitFor();
    await page.getByRole('tab', { name: 'Replay' }).click();
    await page.getByText('Nothing has been written yet, so there is nothing to replay.').waitFor();
    await page.getByRole('tab', { name: 'Integrity' }).click();
    const cards = page.getByTestId('integrity-card');
    await until(async () => (await cards.count()) === 4, 'four cards');
    const shown = [];
    for (let i = 0; i < 4; i++) {
      const card = cards.nth(i);
      shown.push([await card.getByTestId('integrity-score').textContent(), await card.getByTestId('integrity-score').getAttribute('data-band'), (await card.getByTestId('confidence').textContent()).trim()]);
    }
    assert.deepEqual(shown, [
      ['70', 'success', 'high confidence'],
      ['40', 'warning', 'low confidence'],
      ['39', 'destructive', 'too short to judge'],
      ['-', 'muted', 'medium confidence'],
    ]);
    await cards.first().getByText('1,234 characters written · 1 edit examined').waitFor();
    const signals = await cards.first().locator('[data-signal]').evaluateAll((els) =>
      els.map((e) => [e.dataset.band, e.querySelector('.tabular-nums').textContent, e.querySelector('[data-bar]').style.width]),
    );
    assert.deepEqual(signals, [
      ['success', '70', '70%'],
      ['warning', '40', '40%'],
      ['destructive', '39', '39%'],
      ['muted', 'n/a', '0%'],
    ]);
    await screenshot(page, 'review-integrity-bands');
  });

  it('an answer with epoch-millisecond times and odd fields shows every figure it can, "-" for the odd ones', async () => {
    const t0 = Date.UTC(2026, 2, 3, 9, 30);
    const work = {
      wordsFinal: 120, charsFinal: 640, wordsTyped: 150, charsTyped: 800,
      firstActivityAt: new Date(t0).toISOString(), lastActivityAt: t0 + 2_400_000,
      elapsedMs: 2_400_000, activeMs: '30 minutes', effectiveWpm: 4, sessions: 2, revisionRatio: 1.25,
      deletions: null, internalMoves: 1, internalMoveChars: 30, blockedPastes: 0,
      timeline: [{ at: t0, words: 60, chars: 300 }, { at: t0 + 60_000, words: 90, chars: 500 }, { at: 'later', words: 'some', chars: 20 }],
      nonKeyboardOps: [{ src: 'dictation', count: '1', chars: 30 }],
      sessionBreakdown: [{ startedAt: t0, activeMs: 600_000, words: 50, chars: 250 }, { startedAt: '2026-03-03T10:05:00Z', activeMs: 60_000, words: 10, chars: 40 }],
    };
    const report = { score: 72, confidence: 'high', summary: 'Steady drafting.', characters: '800', edits: 240, signals: [{ key: 'rhythm', label: 'Rhythm', score: 80 }] };
    const op = (at) => ({ authorId: 'u1', steps: [], receivedAt: at, meta: { src: 'keyboard', keyCount: '2', charDelta: 2 } });
    await rig.api('/__control/script', {
      method: 'POST',
      body: {
        rules: [
          { method: 'GET', path: `/docs/${INTERVIEW}/integrity`, status: 200, body: { title: 'Odd', work, report: 'n/a', authors: [{ authorId: 'u1', name: 'Wade Writer', work, report }, { name: 'No id' }] } },
          { method: 'GET', path: `/docs/${INTERVIEW}/replay`, status: 200, body: { ops: [op(t0), op(new Date(t0 + 65_000).toISOString()), 'odd'] } },
        ],
      },
    });
    const { page, errors } = await openReview();
    const value = (label) => page.locator(`[data-tile="${label}"] [data-value]`).textContent();
    await page.locator('[data-tile="Length"]').waitFor();
    assert.deepEqual(
      [await value('Length'), await value('Active writing'), await value('Wall clock'), await value('Corrections'), await value('Sittings')],
      ['120 words', '-', '40m 0s', '-', '2'],
    );
    assert.equal(await page.getByTestId('timeline').locator('[data-bar]').count(), 3);
    await page.getByTestId('non-keyboard').getByText('- operations, 30 chars').waitFor();
    await page.getByTestId('sittings').waitFor();
    await screenshot(page, 'review-odd-answer');
    await page.getByRole('tab', { name: 'Replay' }).click();
    await page.getByRole('slider').focus();
    await page.keyboard.press('End');
    await until(async () => (await page.getByTestId('replay-clock').textContent()) === '1:05 / 1:05', 'the replay clock from both kinds of time');
    assert.match(await page.getByTestId('replay-info').textContent(), /- keys, 2 chars/);
    await page.getByRole('tab', { name: 'Integrity' }).click();
    const card = page.getByTestId('integrity-card');
    await until(async () => (await card.count()) === 1, 'the one author with an id');
    await card.getByText('- characters written · 240 edits examined').waitFor();
    assert.equal(await card.getByTestId('integrity-score').textContent(), '72');
    assert.deepEqual(errors, []);
  });

  it('the replay draws the document’s pictures', async () => {
    const { page } = await openReview(DOCS.spring);
    await page.getByRole('tab', { name: 'Replay' }).click();
    await page.getByRole('slider').focus();
    await page.keyboard.press('End');
    const picture = page.getByTestId('replay-frame').locator('img');
    await until(() => picture.evaluate((img) => img.complete && img.naturalWidth > 0).catch(() => false), 'the picture drawn');
    assert.ok((await rig.requests(`/docs/${DOCS.spring}/images/`)).length > 0);
  });

  it('a failed answer shows the page’s failure text, and Documents goes back', async () => {
    await rig.api('/__control/script', { method: 'POST', body: { method: 'GET', path: `/docs/${INTERVIEW}/replay`, status: 500, body: { error: 'boom' } } });
    const { page } = await openReview();
    await page.getByRole('alert').filter({ hasText: 'Could not load the review for this document.' }).waitFor();
    await page.getByRole('button', { name: 'Documents' }).click();
    await page.getByTestId('sidebar').waitFor();
  });

  it('opens from the document list’s row action, and goes back to the list', async () => {
    const { page } = await openSignedIn(rig, 'editor@demo.mirel.test', { viewport: WIDE });
    const row = page.locator(`tr[data-doc-id="${INTERVIEW}"]`);
    await row.hover();
    await row.getByRole('button', { name: 'Review how this was written' }).click();
    await page.getByTestId('review-page').getByRole('heading', { name: 'Interview: the lighthouse keeper' }).waitFor();
    await page.getByRole('button', { name: 'Documents' }).click();
    await page.getByTestId('sidebar').waitFor();
  });
});

describe('the editor page’s analysis dialog', () => {
  it('loads afresh at every opening and gives the text its focus back', async () => {
    const { page } = await openEditorPage(rig, { doc: DOCS.spring });
    const loads = async () => (await rig.requests(`/docs/${DOCS.spring}/`)).filter((r) => r.path.endsWith('/integrity')).length;
    for (let i = 1; i <= 2; i++) {
      await page.getByRole('button', { name: 'Show analysis' }).click();
      const dialog = page.getByRole('dialog', { name: 'How this document was written' });
      await dialog.getByText('Rebuilt from the record of the writing itself, in the order it happened.').waitFor();
      await dialog.getByTestId('writing-analysis').waitFor();
      assert.equal(await loads(), i);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await until(() => page.evaluate(() => !!document.activeElement?.closest('.ProseMirror')), 'the focus in the text');
    }
  });
});
