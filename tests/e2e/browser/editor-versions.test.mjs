// Version history beside the editor, in Chromium against the fake API: the
// list, a read-only preview with its pictures, going back, restoring, and the
// panel's failures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, saved, serverDoc, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };
const gets = async (part) => (await rig.requests('/docs/')).filter((r) => r.method === 'GET' && r.path.includes(part));

async function writeVersions(page, ...lines) {
  await page.click('.ProseMirror');
  for (const line of lines) {
    await page.keyboard.type(line);
    await saved(page);
    await page.keyboard.press('Enter');
    await saved(page);
  }
}

async function openHistory(page) {
  await page.getByRole('button', { name: 'Version history' }).click();
  const panel = page.locator('[data-version-panel]');
  await panel.locator('[data-version]').first().waitFor();
  return panel;
}

test('previewing a version read-only, and back to the draft', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await writeVersions(page, 'First line.', 'Second line.');
  const panel = await openHistory(page);
  const rows = panel.locator('[data-version]');
  assert.equal(await rows.first().getByText('Current').count(), 1);
  assert.match(await rows.first().textContent(), /Wren Writer · \d+ chars/);
  // the first version written: its text alone
  const { envelopes } = await serverDoc(rig, DOCS.empty);
  const early = panel.locator(`[data-version="${envelopes[0].version}"]`);
  await early.click();
  const preview = page.locator('[data-version-preview]');
  await preview.waitFor();
  assert.match(await preview.textContent(), /^F?i?r?s?t?/);
  assert.equal(await preview.locator('[contenteditable="true"]').count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Insert', exact: true }).count(), 0, 'no toolbar');
  assert.equal(await page.locator('[data-comments-rail]').count(), 0);
  assert.equal(await panel.locator('[data-preview-note]').textContent(), `Showing version ${envelopes[0].version}. Nothing has changed yet - restore it, or press Escape to go back to the current draft.`);
  assert.equal(await early.getByRole('button').first().getAttribute('aria-current'), 'true');

  // the same row again: the draft, without a request
  const asked = (await gets('/at')).length;
  await early.click();
  await preview.waitFor({ state: 'detached' });
  assert.equal((await gets('/at')).length, asked);
  await page.locator('.ProseMirror[contenteditable="true"]').waitFor();
  // Escape anywhere ends a preview too
  await early.click();
  await preview.waitFor();
  await page.keyboard.press('Escape');
  await preview.waitFor({ state: 'detached' });
  assert.match(await page.locator('.ProseMirror').textContent(), /First line\.Second line\./);
  // the text has the focus back, with its caret where it was
  await until(() => page.evaluate(() => !!document.activeElement?.closest('.ProseMirror[contenteditable="true"]')), 'the focus in the text');
  await page.keyboard.type('Z');
  await until(async () => (await page.locator('.ProseMirror').textContent()) === 'First line.Second line.Z', 'the key at the caret');
});

test('a history of thousands of versions draws the rows in view and reaches every one', async () => {
  const interview = '30000000-0000-4000-8000-000000000003';
  const { page } = await openEditorPage(rig, { doc: interview, email: 'editor@demo.mirel.test', editable: false, viewport: wide });
  const panel = await openHistory(page);
  const token = await rig.signIn('editor@demo.mirel.test');
  const { body } = await rig.api(`/docs/${interview}/versions`, { headers: { authorization: `Bearer ${token}` } });
  assert.ok(body.versions.length > 10000);
  // the newest is the current one
  assert.equal(body.versions[0].version, body.current);
  const top = panel.locator('[data-version]').first();
  assert.equal(await top.getAttribute('data-version'), String(body.current));
  assert.equal(await top.getByText('Current').count(), 1);
  assert.ok((await panel.locator('[data-version]').count()) < 100, 'only the rows in view are drawn');
  // the oldest, by scrolling to the end
  await panel.locator('.overflow-y-auto').evaluate((box) => (box.scrollTop = box.scrollHeight));
  await panel.locator('[data-version="0"]').waitFor();
  // a row far down previews its own version
  const row = panel.locator('[data-version]').last();
  const version = Number(await row.getAttribute('data-version'));
  await row.getByRole('button').first().click();
  await page.locator('[data-version-preview]').waitFor();
  assert.equal(await panel.locator('[data-preview-note]').textContent(), `Showing version ${version}. Nothing has changed yet - restore it, or press Escape to go back to the current draft.`);
  await screenshot(page, 'version-history-long');

  // a long version, whole: every block's text, also those drawn only once scrolled to
  await panel.locator('.overflow-y-auto').evaluate((box) => (box.scrollTop = 0));
  const long = panel.locator(`[data-version="${body.current - 2}"]`);
  await long.getByRole('button').first().click();
  await page.waitForFunction(() => (document.querySelector('[data-version-preview] .ProseMirror')?.childElementCount ?? 0) > 5);
  const shown = await rig.api(`/docs/${interview}/at?version=${body.current - 2}`, { headers: { authorization: `Bearer ${token}` } });
  const blocks = shown.body.doc.content.map((b) => (b.content ?? []).map((t) => t.text ?? '').join(''));
  assert.ok(blocks.length > 100);
  assert.deepEqual(await page.locator('[data-version-preview] .ProseMirror > *').allTextContents(), blocks);
  await page.locator('[data-scroller]').evaluate((box) => (box.scrollTop = box.scrollHeight / 2));
  await page.locator('[data-version-preview] .ProseMirror > *').nth(Math.floor(blocks.length / 2)).waitFor();
  await screenshot(page, 'version-preview-long');
});

test('restoring records a new version, and the editor carries on from it', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await writeVersions(page, 'Keep this.', 'Drop this.');
  const { envelopes } = await serverDoc(rig, DOCS.empty);
  const keep = envelopes.find((e) => e.chars === 'Keep this.'.length);
  const panel = await openHistory(page);
  // never on the current version
  await panel.locator('[data-version]').first().click();
  await page.locator('[data-version-preview]').waitFor();
  assert.equal(await panel.getByRole('button', { name: 'Restore this version' }).count(), 0);
  await panel.locator(`[data-version="${keep.version}"]`).click();
  await panel.getByRole('button', { name: 'Restore this version' }).click();
  await page.locator('[data-toast="info"]', { hasText: 'Restored. The change is recorded in the history.' }).waitFor();
  await page.locator('[data-version-preview]').waitFor({ state: 'detached' });
  const [restore] = (await rig.requests('/docs/')).filter((r) => r.method === 'POST' && r.path.endsWith('/restore'));
  assert.deepEqual(restore.body, { version: keep.version });
  const top = panel.locator('[data-version]').first();
  await top.getByText('Restored').waitFor();
  assert.equal(await top.getByText('Current').count(), 1);
  assert.doesNotMatch(await top.textContent(), /chars/);
  await until(async () => !(await page.locator('.ProseMirror').textContent()).includes('Drop'), 'the editor shows the restored text');

  // the editor was rebuilt from the server's copy: what is typed next is saved
  await page.locator('.ProseMirror[contenteditable="true"]').waitFor();
  await page.locator('.ProseMirror p').first().click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Then more.');
  await saved(page);
  await until(async () => (await serverDoc(rig, DOCS.empty)).text.startsWith('Keep this. Then more.'), 'typed after the restore');
  const rejects = Object.values((await rig.api('/__control/log')).body.frames).flat().filter((f) => f.frame?.t === 'ops_reject');
  assert.deepEqual(rejects, []);
});

test('a preview shows the pictures laid out once; a reader may look but not restore', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, email: 'writer2@demo.mirel.test', viewport: wide, editable: false });
  const panel = await openHistory(page);
  await panel.locator('[data-version="0"]').click();
  const preview = page.locator('[data-version-preview]');
  const img = preview.locator('figure.np-static-figure.np-static-center > img');
  await until(async () => (await img.getAttribute('src'))?.startsWith('data:image/png'), 'the picture loaded');
  assert.equal(await preview.locator('figcaption.np-static-caption').textContent(), 'The reading room on Quay Street');
  assert.equal(await img.getAttribute('title'), 'The reading room on Quay Street');
  await page.mouse.move(5, 600);
  await screenshot(page, 'editor-version-panel');
  // more passes of the loader lay nothing out twice
  await preview.click();
  await page.keyboard.press('ArrowDown');
  assert.equal(await preview.locator('figure').count(), 1);
  assert.equal(await panel.getByRole('button', { name: 'Restore this version' }).count(), 0);
});

test('the panel says when the history, a version or a restore fails', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await writeVersions(page, 'One.');
  const script = (method, path, status = 500) => rig.api('/__control/script', { method: 'POST', body: { method, path, status, body: { error: 'server_error' } } });
  await script('GET', `/docs/${DOCS.empty}/versions`);
  await page.getByRole('button', { name: 'Version history' }).click();
  const panel = page.locator('[data-version-panel]');
  await panel.getByText('Could not load history.').waitFor();
  await panel.getByText('Versions appear here as the document is written.').waitFor();
  await panel.getByRole('button', { name: 'Hide history' }).click();
  const opened = await openHistory(page);
  await script('GET', `/docs/${DOCS.empty}/at`);
  await opened.locator('[data-version="0"]').click();
  await opened.getByText('Could not load that version.').waitFor();
  await opened.locator('[data-version="0"]').click();
  await page.locator('[data-version-preview]').waitFor();
  await script('POST', `/docs/${DOCS.empty}/restore`);
  await opened.getByRole('button', { name: 'Restore this version' }).click();
  await opened.getByText('Restore failed.').waitFor();
  assert.equal(await page.locator('[data-version-preview]').count(), 1, 'the preview stays');
});
