// The share dialog of the editor page and the public page a share link opens.
// The dialog's failures and retry are in web/screens/share/ShareDialog.test.tsx.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot, until } from '../lib/browser.mjs';
import { DOCS, openEditorPage } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

const INTERVIEW = '30000000-0000-4000-8000-000000000003';
const SHARE = 'share-lighthouse-0001';
let rig;
useRig((r) => (rig = r));

const script = (rules) => rig.api('/__control/script', { method: 'POST', body: { rules } });
// Lets the answers held by a `hold` rule go.
const release = () => rig.api('/__control/release', { method: 'POST' });
const shareBodies = async (doc) => (await rig.requests(`/documents/${doc}/share`)).filter((r) => r.method === 'POST' && r.path === `/documents/${doc}/share`).map((r) => r.body);
const toast = (page, text) => page.getByText(text, { exact: true }).waitFor();

// Answers save_export in the stand-in shell as the real one would, recording it.
function answerSaves(app, answer) {
  const saves = [];
  const invoke = app.shell.invoke.bind(app.shell);
  app.shell.invoke = async (cmd, args) => {
    if (cmd !== 'save_export') return invoke(cmd, args);
    saves.push(args);
    return answer;
  };
  return saves;
}

describe('share dialog', () => {
  it('creates, copies, changes one switch, renews and withdraws the link, and exports', async () => {
    const app = await openEditorPage(rig, { doc: DOCS.empty, viewport: { width: 1440, height: 900 } });
    const { page, context } = app;
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const saves = answerSaves(app, '/home/wren/School board election guide.docx');
    await script([{ method: 'GET', path: `/documents/${DOCS.empty}/share`, hold: true }]);
    await page.getByRole('button', { name: 'Share' }).click();
    const dialog = page.getByTestId('share-dialog');
    await dialog.getByText('Checking…').waitFor();
    await release();
    await dialog.getByText('A link has not been created yet.').waitFor();
    await dialog.getByRole('button', { name: 'Create a public link' }).click();
    const link = dialog.getByTestId('share-link');
    await link.waitFor();
    const first = await link.textContent();
    assert.match(first, /^https:\/\/mirel\.app\/#\/shared\/share-\d+-10$/);
    assert.deepEqual(await shareBodies(DOCS.empty), [{ includeAnalysis: true, allowExport: true }]);

    const copy = dialog.getByRole('button', { name: 'Copy the link' });
    await copy.click();
    await until(async () => (await copy.getAttribute('data-copied')) === 'true', 'the copied mark');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), first);
    await screenshot(page, 'share-dialog');

    // only the ticked switch changes; the other is sent as it is
    await dialog.getByLabel('Allow downloading a copy').click();
    await until(async () => (await shareBodies(DOCS.empty)).length === 2, 'the change');
    assert.deepEqual((await shareBodies(DOCS.empty))[1], { includeAnalysis: true, allowExport: false });
    await until(async () => (await dialog.getByLabel('Allow downloading a copy').getAttribute('data-state')) === 'unchecked', 'the box unticked');
    await dialog.getByLabel('Show how it was written').click();
    await until(async () => (await shareBodies(DOCS.empty)).length === 3, 'the second change');
    assert.deepEqual((await shareBodies(DOCS.empty))[2], { includeAnalysis: false, allowExport: false });

    // a failure reaches the page's toasts and leaves the link as it was
    await script([{ method: 'POST', path: `/documents/${DOCS.empty}/share/reset`, status: 500, body: { error: 'boom' } }]);
    await dialog.getByRole('button', { name: 'New address' }).click();
    await toast(page, 'The address could not be reset.');
    assert.equal(await link.textContent(), first);
    await dialog.getByRole('button', { name: 'New address' }).click();
    await until(async () => (await link.textContent()) !== first, 'a new address');
    assert.equal(await copy.getAttribute('data-copied'), 'false');
    assert.equal((await rig.api(`/public/shares/${first.split('/').pop()}`)).status, 404);

    await dialog.getByRole('button', { name: 'Word' }).click();
    await until(() => saves.length === 1, 'the save');
    assert.equal(saves[0].filename, 'School board election guide.docx');
    const server = (await rig.api(`/documents/${DOCS.empty}/export/docx`, { headers: { authorization: `Bearer ${await rig.signIn('writer@demo.mirel.test')}` } })).body;
    assert.equal(saves[0].data, server.data);

    const renewed = (await link.textContent()).split('/').pop();
    assert.equal((await rig.api(`/public/shares/${renewed}`)).status, 200);
    await dialog.getByRole('button', { name: 'Withdraw' }).click();
    await dialog.getByText('A link has not been created yet.').waitFor();
    assert.equal((await rig.api(`/public/shares/${renewed}`)).status, 404);

    // closing hands the text its focus back
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await until(() => page.evaluate(() => !!document.activeElement?.closest('.ProseMirror')), 'the focus in the text');
  });
});

describe('public viewer', () => {
  const open = (token = SHARE, options = {}) => rig.open(`/#/shared/${token}`, { viewport: { width: 1280, height: 900 }, ...options });
  const focusReload = (page) => page.evaluate(() => window.dispatchEvent(new Event('focus')));
  const publicLoads = async () => (await rig.requests(`/public/shares/`)).filter((r) => r.path === `/public/shares/${SHARE}`).length;

  it('loads, shows the document read-only with its title, the analysis and the Word download', async () => {
    await script([{ method: 'GET', path: `/public/shares/${SHARE}`, hold: true }]);
    const { page, errors } = await open();
    await page.getByTestId('shared-title').filter({ hasText: 'Loading…' }).waitFor();
    await page.getByTestId('shared-loading').waitFor();
    await release();
    await page.getByTestId('shared-title').filter({ hasText: 'Interview: the lighthouse keeper' }).waitFor();
    assert.equal(await page.title(), 'Interview: the lighthouse keeper');
    const docEl = page.getByTestId('public-document');
    await docEl.waitFor();
    assert.equal(await docEl.getAttribute('contenteditable'), 'false');
    assert.match(await docEl.getAttribute('class'), /\beditable\b.*\bnp-public\b|\bnp-public\b.*\beditable\b/);
    await page.getByText('Mirel records how a document is typed, so this page can show the writing rather than just its result.').waitFor();
    await screenshot(page, 'shared-viewer');

    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Download as a Word document' }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), 'Interview the lighthouse keeper.docx');
    const bytes = await new Promise((resolve, reject) => {
      file.createReadStream().then((s) => {
        const chunks = [];
        s.on('data', (c) => chunks.push(c));
        s.on('end', () => resolve(Buffer.concat(chunks)));
        s.on('error', reject);
      }, reject);
    });
    assert.equal(bytes.toString('base64'), (await rig.api(`/public/shares/${SHARE}/export/docx`)).body.data);

    await page.getByRole('button', { name: 'How it was written' }).click();
    await page.getByTestId('writing-analysis').waitFor();
    await page.getByRole('combobox', { name: 'Writer' }).click();
    await page.getByRole('option', { name: 'Eddie Editor' }).click();
    await page.getByRole('tab', { name: 'Replay' }).click();
    const step = page.getByTestId('replay-step');
    await until(async () => /^edit 1 of 1,?\d{3}$/.test(await step.textContent()), 'the first of Eddie’s edits');
    await page.getByText('Showing Eddie Editor’s edits. The rest of the document still fills in around them.').waitFor();
    const at = Number(await page.getByTestId('replay').getAttribute('data-position'));
    await page.getByRole('button', { name: 'Step forward' }).click();
    await until(async () => /^edit 2 of /.test(await step.textContent()), 'the second of Eddie’s edits');
    const ops = (await rig.api(`/public/shares/${SHARE}/replay`)).body.ops;
    const eddie = ops[at - 1].authorId;
    const next = ops.findIndex((o, i) => i >= at && o.authorId === eddie) + 1;
    assert.equal(Number(await page.getByTestId('replay').getAttribute('data-position')), next);
    assert.ok(next > at + 0);
    await screenshot(page, 'shared-viewer-analysis');
    assert.deepEqual(errors, []);
  });

  it('keeps its editor on a reload with the same content, follows the owner’s switches and survives withdrawal', async () => {
    const { page } = await open();
    const docEl = page.getByTestId('public-document');
    await docEl.waitFor();
    await docEl.evaluate((el) => (el.__kept = true));
    const loads = await publicLoads();
    await focusReload(page);
    await until(async () => (await publicLoads()) === loads + 1, 'the reload');
    await page.getByRole('button', { name: 'Download as a Word document' }).waitFor();
    assert.equal(await docEl.evaluate((el) => el.__kept === true), true);

    const editor = await rig.signIn('editor@demo.mirel.test');
    await rig.api(`/documents/${INTERVIEW}/share`, { method: 'POST', headers: { authorization: `Bearer ${editor}` }, body: { includeAnalysis: false, allowExport: false } });
    await focusReload(page);
    await page.getByRole('button', { name: 'Download as a Word document' }).waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('button', { name: 'How it was written' }).count(), 0);

    await rig.api(`/documents/${INTERVIEW}/share`, { method: 'DELETE', headers: { authorization: `Bearer ${editor}` } });
    const before = await publicLoads();
    await focusReload(page);
    await until(async () => (await publicLoads()) === before + 1, 'the failing reload');
    await page.getByTestId('public-document').waitFor();
    assert.equal(await page.getByText('Nothing here').count(), 0);
  });

  it('an export failure removes the button until the next reload', async () => {
    const { page } = await open();
    const button = page.getByRole('button', { name: 'Download as a Word document' });
    await button.waitFor();
    await script([{ method: 'GET', path: `/public/shares/${SHARE}/export/docx`, status: 500, body: { error: 'boom' } }]);
    await button.click();
    await button.waitFor({ state: 'detached' });
    await focusReload(page);
    await button.waitFor();
  });

  it('a link that is not active shows Nothing here', async () => {
    for (const token of ['share-unknown-0001', 'withdrawn']) {
      if (token === 'withdrawn') {
        const editor = await rig.signIn('editor@demo.mirel.test');
        await rig.api(`/documents/${INTERVIEW}/share`, { method: 'DELETE', headers: { authorization: `Bearer ${editor}` } });
      }
      const { page } = await open(token === 'withdrawn' ? SHARE : token);
      await page.getByRole('heading', { name: 'Nothing here' }).waitFor();
      await page.getByText('This link is not active. It may have been withdrawn by whoever shared it.').waitFor();
      if (token !== 'withdrawn') await screenshot(page, 'shared-nothing-here');
    }
  });
});
