// Workflow moves from the editor page's workflow bar, against the fake account
// API, on the desktop bridge stub.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const WIDE = { width: 1440, height: 900 };
const DOCS = {
  launch: '30000000-0000-4000-8000-000000000001', // #1 Wren's, in progress, words written
  budget: '30000000-0000-4000-8000-000000000002', // #2 Wren's, in review
  interview: '30000000-0000-4000-8000-000000000003', // #3 Wade's, approved
  election: '30000000-0000-4000-8000-00000000000a', // #10 Wren's, in progress, nothing written
};
let rig;
useRig((r) => (rig = r));

// Opens a document in the editor page on the desktop stub, signed in before the page loads.
async function openDocument(email, docId) {
  const accessToken = await rig.signIn(email);
  const app = await rig.open('/', { desktop: { accessToken }, token: 'desktop', viewport: WIDE });
  const { page } = app;
  await page.locator(`tr[data-doc-id="${docId}"]`).click();
  await page.getByTestId('sidebar').waitFor({ state: 'detached' });
  const bar = page.getByTestId('workflow-bar');
  await bar.waitFor();
  return { app, page, bar };
}

const transitions = async () => (await rig.requests('/documents/')).filter((r) => r.path.endsWith('/transition'));
const statusOf = async (id) => (await rig.api(`/__control/doc/${id}`)).body.status;

describe('workflow', () => {
  it('lets the assigned writer send a document for review', async () => {
    const opened = await openDocument('writer@demo.mirel.test', DOCS.launch);
    const { page, bar } = opened;
    await screenshot(page, 'workflow-writer');
    await bar.getByRole('button', { name: 'Send for review' }).click();
    await bar.getByText('Waiting on a review').waitFor();
    assert.deepEqual((await transitions()).map((r) => r.body), [{ to: 'in_review' }]);
    assert.equal(await statusOf(DOCS.launch), 'in_review');
  });

  it('asks a writer to write something first', async () => {
    const opened = await openDocument('writer@demo.mirel.test', DOCS.election);
    const button = opened.bar.getByRole('button', { name: 'Send for review' });
    assert.equal(await button.isDisabled(), true);
    assert.equal(await button.getAttribute('title'), null);
    await button.locator('..').hover();
    assert.equal((await opened.page.getByRole('tooltip').textContent()).trim(), 'Write something first');
  });

  it('lets an editor send back with a note, keeping the dialog when the move is refused', async () => {
    const opened = await openDocument('editor@demo.mirel.test', DOCS.budget);
    const { page, bar } = opened;
    await bar.getByRole('button', { name: 'Send back' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByPlaceholder('What needs to change?').fill('  Add the vote count. ');
    await screenshot(page, 'workflow-send-back');
    await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/documents/${DOCS.budget}/transition`, status: 403, body: { error: 'forbidden' } } });
    await dialog.getByRole('button', { name: 'Send back' }).click();
    await page.getByText('Only an admin or an editor can do that.').first().waitFor();
    assert.equal(await dialog.getByPlaceholder('What needs to change?').inputValue(), '  Add the vote count. ');
    assert.equal(await statusOf(DOCS.budget), 'in_review');

    await dialog.getByRole('button', { name: 'Send back' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual((await transitions()).at(-1).body, { to: 'in_progress', note: 'Add the vote count.' });
    assert.equal(await statusOf(DOCS.budget), 'in_progress');
  });

  it('lets an editor reopen an approved document', async () => {
    const opened = await openDocument('editor@demo.mirel.test', DOCS.interview);
    const reopen = opened.bar.getByRole('button', { name: 'Reopen' });
    assert.equal(await reopen.getAttribute('title'), null);
    await reopen.hover();
    assert.equal((await opened.page.getByRole('tooltip').textContent()).trim(), 'Put this back with the writer');
    await reopen.click();
    await opened.bar.getByRole('button', { name: 'Reopen' }).waitFor({ state: 'detached' });
    assert.equal(await statusOf(DOCS.interview), 'in_progress');
  });
});
