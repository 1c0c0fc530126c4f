// Text that did not save, in the page: a refusal takes its text out of the editor
// into the bar, which puts it back as restored text; an ended sign-in leads to
// sign-in and back to the document, with the unconfirmed text offered again; once
// the connection overlay goes, the text has the focus back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, saved, serverDoc, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const script = (body) => rig.api('/__control/script', { method: 'POST', body });

test('a refused text leaves the editor for the bar, and Put back saves it as restored', async () => {
  const app = await openEditorPage(rig, { doc: DOCS.empty });
  const { page } = app;
  await page.click('.ProseMirror');
  await page.keyboard.type('Kept ');
  await saved(page);
  await script({ action: 'reject_ops', reason: 'burst' });
  await page.keyboard.type('x');
  await page.locator('[data-unsent-item]').waitFor();
  assert.equal(await page.locator('[data-unsent-item] em').textContent(), 'x');
  assert.match(await page.locator('[data-banner="unsent"]').textContent(), /The server refused this, so it was not saved\./);
  await saved(page);
  // the rebuilt editor has the focus: the next key goes on where the refused one was
  await page.keyboard.type('y');
  await until(async () => (await serverDoc(rig, DOCS.empty)).text === 'Kept y', 'the next key on the server');
  await page.keyboard.press('Backspace');
  await until(async () => (await serverDoc(rig, DOCS.empty)).text.trim() === 'Kept', 'the key taken back');
  assert.equal((await page.locator('.ProseMirror').textContent()).trim(), 'Kept');
  assert.equal((await serverDoc(rig, DOCS.empty)).text.trim(), 'Kept');

  await page.keyboard.press('End');
  await page.getByRole('button', { name: 'Put back' }).click();
  await until(async () => (await serverDoc(rig, DOCS.empty)).text === 'Kept x', 'the text put back on the server');
  const last = (await serverDoc(rig, DOCS.empty)).envelopes.at(-1);
  assert.equal(last.meta.src, 'restore');
  assert.equal(await page.locator('[data-unsent-item]').count(), 0);
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true, 'the focus is back in the text');
  assert.deepEqual(app.errors, []);
});

test('an ended sign-in goes to sign-in and back to the document, offering what was not saved', async () => {
  const app = await openEditorPage(rig, { doc: DOCS.empty });
  const { page } = app;
  await page.click('.ProseMirror');
  // the socket goes and cannot come back: what is typed now stays in the page
  await script({ action: 'refuse_socket', times: 'always' });
  await script({ action: 'close_socket', docId: DOCS.empty });
  await page.waitForSelector('[data-save-status="reconnecting"], [data-save-status="connecting"]');
  await page.keyboard.type('offline words');
  await rig.api('/__control/script', { method: 'POST', body: { action: 'expire_token', email: 'writer@demo.mirel.test' } });
  await rig.api('/__control/script', { method: 'DELETE' });

  await page.getByLabel('Email').waitFor({ timeout: 30000 });
  await screenshot(page, 'signin-after-expiry');
  await page.getByLabel('Email').fill('writer@demo.mirel.test');
  await page.getByLabel('Password').fill('demo-password-1');
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();

  await page.waitForSelector('[data-editor-page]', { timeout: 30000 });
  await page.locator('[data-unsent-item]').waitFor();
  assert.equal(await page.locator('[data-unsent-item] em').textContent(), 'offline words');
  assert.match(await page.locator('[data-banner="unsent"]').textContent(), /This did not save before your sign-in ended\./);
  await screenshot(page, 'unsaved-after-signin');
  // kept for that document only until it is offered
  assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('mirel.unsaved.'))), []);
});

test('once the connection overlay goes, the text has the focus back and the next keys are saved', async () => {
  const app = await openEditorPage(rig, { doc: DOCS.empty });
  const { page } = app;
  await page.click('.ProseMirror');
  await page.keyboard.type('Before ');
  await saved(page);
  await script({ action: 'refuse_socket', times: 'always' });
  await script({ action: 'close_socket', docId: DOCS.empty });
  await page.getByRole('alertdialog', { name: 'Connection lost' }).waitFor({ timeout: 20000 });
  await rig.api('/__control/script', { method: 'DELETE' });
  await page.getByRole('alertdialog', { name: 'Connection lost' }).waitFor({ state: 'detached', timeout: 30000 });
  await until(() => page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), 'the focus back in the text');
  await page.keyboard.type('after');
  await until(async () => (await serverDoc(rig, DOCS.empty)).text === 'Before after', 'the keys after the overlay on the server');
  assert.deepEqual(app.errors, []);
});
