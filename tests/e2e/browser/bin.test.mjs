// Moving documents to the bin, and the bin page: its counts, paging, the time
// left, restoring and emptying, with the retention period the server names.
// What each answer's rights and period show is in web/screens/bin/BinView.test.tsx.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { openEditorPage, DOCS } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

const NEWSROOM = '20000000-0000-4000-8000-000000000001';
const WS = `/workspaces/${NEWSROOM}`;
const docId = (n) => `30000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
const SPRING = docId(1);
const WIDE = { width: 1440, height: 900 };

let rig;
useRig((r) => (rig = r));

const focusedName = (page) =>
  page.evaluate(() => (document.activeElement && document.activeElement !== document.body ? document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent.trim() : 'body'));
const sent = async (method, path) => (await rig.requests(path)).filter((r) => r.method === method && r.path === path);

// Bins documents straight at the fake API, as someone else would.
async function binAtServer(email, numbers) {
  const token = await rig.signIn(email);
  for (const n of numbers) await rig.api(`/documents/${docId(n)}`, { method: 'DELETE', headers: { authorization: `Bearer ${token}` } });
}

async function openBin(email) {
  const opened = await openSignedIn(rig, email, { viewport: WIDE });
  await opened.page.getByTestId('document-count').waitFor();
  await opened.page.getByRole('button', { name: 'Bin', exact: true }).click();
  await opened.page.getByTestId('bin-view').waitFor();
  return opened;
}

describe('bin', () => {
  it('moves a document to the bin from its row, and the list loses it', async () => {
    await rig.api('/__control/settings', { method: 'POST', body: { retentionDays: 14 } });
    const { page } = await openSignedIn(rig, 'editor@demo.mirel.test', { viewport: WIDE });
    const row = page.locator(`tr[data-doc-id="${SPRING}"]`);
    await row.getByRole('button', { name: 'Move to the bin' }).click();
    const dialog = page.getByTestId('move-to-bin');
    await dialog.getByText('Spring launch announcement leaves the workspace and waits in the bin.').waitFor();
    assert.match(await dialog.getByTestId('kept-text').textContent(), /^It stays readable in the bin for 30 days, with all \d+ words and the record of how they were typed\./);
    await screenshot(page, 'move-to-bin');

    await rig.api('/__control/script', { method: 'POST', body: { method: 'DELETE', path: `/documents/${SPRING}`, status: 500, body: {} } });
    await dialog.getByRole('button', { name: 'Move to the bin' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'Could not move this document to the bin.' }).waitFor();
    await dialog.getByRole('button', { name: 'Move to the bin' }).click();
    await dialog.waitFor({ state: 'detached' });
    await row.waitFor({ state: 'detached' });
    await page.getByTestId('document-count').filter({ hasText: '25 of 29 documents' }).waitFor();
    // the rows stay while the list reloads: the focus its Move to the bin held is on the next row's
    const holder = await page.evaluate(() => [document.activeElement?.closest('tr[data-doc-id]')?.dataset.docId, document.activeElement?.getAttribute('aria-label')]);
    assert.equal(holder[1], 'Move to the bin');
    assert.ok(holder[0] && holder[0] !== SPRING, `on the row of ${holder[0]}`);

    // The next move speaks of the period that the server gave.
    const next = page.locator(`tr[data-doc-id="${docId(10)}"]`);
    await next.getByRole('button', { name: 'Move to the bin' }).click();
    await dialog.getByTestId('kept-text').filter({ hasText: 'for 14 days, with the record of how it was written.' }).waitFor();
    assert.equal(
      await dialog.getByTestId('destroyed-text').textContent(),
      'After 14 days it is destroyed, and so is the record of who wrote it. An admin can also end that early by emptying the bin.',
    );
  });

  it('lists, pages and restores, and keeps a failed restore in the bin', async () => {
    await binAtServer('editor@demo.mirel.test', Array.from({ length: 27 }, (_, i) => i + 1));
    const { page } = await openBin('admin@demo.mirel.test');
    const count = page.getByTestId('bin-count');
    await count.filter({ hasText: '27 documents waiting - showing 25' }).waitFor();
    await page.getByText('(2 left)').waitFor();
    const first = page.getByTestId('bin-list').locator('li').first();
    assert.match(await first.textContent(), /^#27Briefing note 27Deleted by Eddie Editor · \d{4}-\d{2}-\d{2} \d{2}:\d{2} UTC30 days leftRestore$/);
    await page.getByText('Deleted documents wait 30 days before they are destroyed.', { exact: false }).waitFor();
    await screenshot(page, 'bin');

    await page.getByRole('button', { name: 'Show 25 more' }).click();
    await count.filter({ hasText: /^27 documents waiting$/ }).waitFor();
    assert.equal(await page.getByTestId('bin-list').locator('li').count(), 27);
    assert.equal(await page.getByRole('button', { name: /more$/ }).count(), 0);

    const spring = page.locator(`[data-bin-id="${SPRING}"]`);
    await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/documents/${SPRING}/restore`, status: 500, body: {} } });
    await spring.getByRole('button', { name: 'Restore' }).click();
    await page.getByRole('alert').filter({ hasText: 'Could not restore that document.' }).waitFor();
    assert.equal(await spring.getByRole('button', { name: 'Restore' }).isDisabled(), false);

    await rig.api('/__control/log/clear', { method: 'POST' });
    await spring.getByRole('button', { name: 'Restore' }).click();
    await spring.waitFor({ state: 'detached' });
    await count.filter({ hasText: '26 documents waiting - showing 25' }).waitFor();
    // the focus its Restore held went on to the Restore beside it
    assert.equal(await page.evaluate(() => document.activeElement?.closest('[data-bin-id]') && document.activeElement.textContent.trim()), 'Restore');
    assert.equal(await page.getByRole('alert').count(), 0, 'a load that succeeds clears the error');
    assert.equal((await sent('POST', `/documents/${SPRING}/restore`)).length, 1);
    await until(async () => (await sent('GET', `${WS}/documents`)).length === 1, 'the document list reloaded');
    await page.getByRole('button', { name: 'Back to documents' }).click();
    await page.locator(`tr[data-doc-id="${SPRING}"]`).waitFor();
  });

  it('empties the bin after a question that names the count as it is now', async () => {
    await binAtServer('admin@demo.mirel.test', [1, 2]);
    const { page } = await openBin('admin@demo.mirel.test');
    await page.getByTestId('bin-count').filter({ hasText: /^2 documents waiting$/ }).waitFor();
    await binAtServer('editor@demo.mirel.test', [3]);
    await page.getByRole('button', { name: 'Empty the bin' }).click();
    const question = page.getByTestId('empty-question');
    await question.filter({ hasText: 'Destroy 3 documents and everything recording how they were written?' }).waitFor();
    assert.deepEqual(await page.getByTestId('time-left').allTextContents(), ['30 days left', '30 days left', '30 days left']);
    await screenshot(page, 'bin-empty-question');
    await rig.api('/__control/log/clear', { method: 'POST' });
    await question.getByRole('button', { name: 'Destroy them' }).click();
    await page.getByText('Nothing deleted. Documents stay here for 30 days before they are destroyed.').waitFor();
    assert.equal((await sent('DELETE', `${WS}/bin`)).length, 1);
    await screenshot(page, 'bin-empty');
  });

  it('offers an editor restoring but not emptying', async () => {
    await binAtServer('admin@demo.mirel.test', [1]);
    const editor = await openBin('editor@demo.mirel.test');
    await editor.page.getByTestId('bin-count').filter({ hasText: /^1 document waiting$/ }).waitFor();
    assert.equal(await editor.page.getByRole('button', { name: 'Empty the bin' }).count(), 0);
    assert.equal(await editor.page.getByRole('button', { name: 'Restore' }).count(), 1);
  });

  it('moves a document to the bin from the editor page, giving the focus back to the text when cancelled', async () => {
    await rig.api('/__control/settings', { method: 'POST', body: { autoClaim: 'eligible' } });
    const app = await openEditorPage(rig, { doc: DOCS.empty, email: 'admin@demo.mirel.test' });
    const { page } = app;
    const dialog = page.getByTestId('move-to-bin');
    await page.getByRole('button', { name: 'Delete this document' }).click();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    await until(() => page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), 'the focus back in the text');

    await page.getByRole('button', { name: 'Delete this document' }).click();
    await dialog.getByRole('button', { name: 'Move to the bin' }).click();
    await page.getByTestId('sidebar').waitFor();
    assert.equal((await sent('DELETE', `/documents/${DOCS.empty}`)).length, 1);
    await page.getByTestId('document-count').filter({ hasText: '25 of 29 documents' }).waitFor();
    // the page that opened the dialog is gone: the focus is on a control of the list's page, not lost
    assert.notEqual(await focusedName(page), 'body');
  });
});
