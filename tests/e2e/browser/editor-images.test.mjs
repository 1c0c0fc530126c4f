// Pictures in the editor, in Chromium against the fake API: choosing and
// uploading through the file chooser, the limit and every refusal, the figure's
// handles and caption, the image toolbar's fields, alignment and copying.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, saved, serverDoc, until } from '../lib/editor-page.mjs';
import { landscapePng, makePng } from '../../fake-api/png.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));
let dir;
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-images-'));
  fs.writeFileSync(path.join(dir, 'landscape.png'), landscapePng(640, 360));
  fs.writeFileSync(path.join(dir, 'square.png'), makePng(200, 200, (x, y) => [(x * 5) & 255, (y * 3) & 255, 180]));
  // exactly the limit, and one byte over: a PNG signature padded out, so the store takes it
  const limit = Buffer.alloc(10 * 1024 * 1024);
  landscapePng(8, 8).copy(limit, 0, 0, 8);
  fs.writeFileSync(path.join(dir, 'limit.png'), limit);
  fs.writeFileSync(path.join(dir, 'over.png'), Buffer.concat([limit, Buffer.alloc(1)]));
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const wide = { width: 1440, height: 900 };
const file = (name) => path.join(dir, name);

function imagesOf(node, out = []) {
  if (node.type === 'image') out.push(node.attrs);
  for (const c of node.content ?? []) imagesOf(c, out);
  return out;
}
const serverImages = async (doc) => imagesOf((await serverDoc(rig, doc)).doc);

async function insertFromToolbar(page, name) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Insert', exact: true }).click();
  await page.getByRole('menuitem', { name: 'Image' }).click();
  await (await chooser).setFiles(file(name));
}

const toast = (page, kind, text) => page.locator(`[data-toast="${kind}"]`, { hasText: text }).waitFor();

test('a picture chosen from the toolbar is uploaded, drawn and replaced in place', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('A picture follows.');
  await saved(page);
  await insertFromToolbar(page, 'landscape.png');
  const img = page.locator('.np-figure img.np-image');
  await until(async () => (await img.getAttribute('src'))?.startsWith('data:image/png;base64,'), 'the picture drawn');
  const [upload] = (await rig.requests('/docs/')).filter((r) => r.method === 'POST' && r.path.endsWith('/images'));
  assert.equal(upload.body.mime, 'image/png');
  assert.deepEqual([upload.body.width, upload.body.height], [640, 360]);
  assert.equal(upload.body.data, fs.readFileSync(file('landscape.png')).toString('base64'));
  await until(async () => (await serverImages(DOCS.empty)).length === 1, 'the image in the stored document');
  const [first] = await serverImages(DOCS.empty);
  assert.equal(first.alt, 'landscape.png');
  // the new picture came from the upload, not from a second request
  assert.equal((await rig.requests('/docs/')).filter((r) => r.method === 'GET' && r.path.includes('/images/')).length, 0);
  // the caret stands after the picture: the next keys go after it and leave it be
  await page.keyboard.type('Next');
  await until(async () => /^A picture follows\.\n+Next$/.test((await serverDoc(rig, DOCS.empty)).text), 'the keys after the picture');
  assert.equal((await serverImages(DOCS.empty)).length, 1);

  await page.locator('.np-figure').click({ position: { x: 30, y: 30 } });
  const bar = page.locator('[data-image-toolbar]');
  await bar.waitFor();
  await bar.getByRole('button', { name: 'Centre' }).click();
  await bar.getByRole('button', { name: 'Align right' }).click();
  await until(async () => (await serverImages(DOCS.empty))[0]?.align === 'right', 'aligned right');
  const chooser = page.waitForEvent('filechooser');
  await bar.getByRole('button', { name: 'Replace' }).click();
  await (await chooser).setFiles(file('square.png'));
  await until(async () => (await serverImages(DOCS.empty))[0]?.alt === 'square.png', 'the picture replaced');
  const [replaced] = await serverImages(DOCS.empty);
  assert.notEqual(replaced.imageId, first.imageId);
  assert.equal(replaced.align, 'right');
  assert.equal((await serverImages(DOCS.empty)).length, 1);
  assert.equal(await page.locator('.np-figure').getAttribute('data-align'), 'right');
  assert.equal(await page.locator('[data-busy]').count(), 0);
});

test('an upload under way is marked where the picture goes, and the writer types on meanwhile', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('Before.');
  await saved(page);
  await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: '/docs/*', hold: true } });
  await insertFromToolbar(page, 'square.png');
  const mark = page.locator('.np-image-uploading');
  await mark.waitFor();
  assert.equal(await mark.textContent(), 'Uploading picture…');
  await screenshot(page, 'editor-image-uploading');
  await page.keyboard.type(' And on.');
  await rig.api('/__control/release', { method: 'POST' });
  await until(async () => (await serverImages(DOCS.empty)).length === 1, 'the picture in the stored document');
  await mark.waitFor({ state: 'detached' });
  await page.keyboard.type('!');
  await until(async () => /^Before\.\n+ And on\.!$/.test((await serverDoc(rig, DOCS.empty)).text), 'the text around the picture');
  const { envelopes } = await serverDoc(rig, DOCS.empty);
  assert.ok(envelopes.filter((e) => e.meta.src === 'keyboard').reduce((n, e) => n + e.meta.keyCount, 0) >= 'Before. And on.!'.length);
});

test('the 10 MB limit and a refusal of the store', async () => {
  const app = await openEditorPage(rig, { viewport: wide });
  const { page } = app;
  await page.click('.ProseMirror');
  await insertFromToolbar(page, 'over.png');
  await toast(page, 'warn', 'That image is 10.0 MB; the limit is 10 MB.');
  assert.equal((await rig.requests('/docs/')).filter((r) => r.path.endsWith('/images')).length, 0);

  // one refusal of the store reaches the toasts and the log (each status's text: upload.test.ts)
  await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/docs/${DOCS.empty}/images`, status: 413, body: { error: 'refused' } } });
  await insertFromToolbar(page, 'square.png');
  await toast(page, 'warn', 'That image is too large to send. The limit is 10 MB.');
  assert.ok(app.calls.some((c) => c.cmd === 'log_line' && String(c.args.line).includes('image upload failed: 413 API 413')), 'logged');
  assert.equal(await page.locator('.np-figure').count(), 0);

  await insertFromToolbar(page, 'limit.png');
  await until(async () => (await serverImages(DOCS.empty)).length === 1, 'the picture of exactly 10 MiB taken');
  const upload = (await rig.requests('/docs/')).filter((r) => r.method === 'POST' && r.path.endsWith('/images')).at(-1);
  assert.equal(Buffer.from(upload.body.data, 'base64').length, 10 * 1024 * 1024);
  // a picture whose size cannot be read goes with none
  assert.deepEqual([upload.body.width, upload.body.height], [null, null]);
});

test('handles, caption and the size fields change the stored image', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  const figure = page.locator('.np-figure');
  const img = figure.locator('img.np-image');
  await until(async () => (await img.getAttribute('src'))?.startsWith('data:image/png'), 'the seeded picture');
  const stored = async () => (await serverImages(DOCS.spring))[0];

  // far beyond the page: the editor's inner width; to almost nothing: 64 px
  const limit = await page.evaluate(() => {
    const el = document.querySelector('.ProseMirror');
    const s = getComputedStyle(el);
    return Math.floor(el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight));
  });
  await figure.hover();
  const drag = async (to) => {
    const handle = await figure.locator('.np-figure-handle-se').boundingBox();
    await page.mouse.move(handle.x + 4, handle.y + 4);
    await page.mouse.down();
    await page.mouse.move(to, handle.y + 40, { steps: 5 });
    assert.match(await figure.locator('.np-figure-frame').getAttribute('data-size'), /^\d+ px$/);
    await page.mouse.up();
  };
  await drag(wide.width + 400);
  await until(async () => (await stored()).width === Math.min(limit, Math.round((900 - 48) * 480 / 270)), 'the widest size');
  const left = (await img.boundingBox()).x;
  await drag(left + 10);
  await until(async () => (await stored()).width === 64, 'the smallest size');
  assert.equal((await stored()).height, null);
  assert.equal(await figure.evaluate((el) => el.classList.contains('is-resizing')), false);

  // the caption: spaces folded, Escape puts it back
  const caption = figure.locator('figcaption');
  await caption.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('  The   quay\tat dusk  ');
  await page.keyboard.press('Enter');
  await until(async () => (await stored()).caption === 'The quay at dusk', 'the caption stored');
  // Enter gives the focus and the caret back to the text, not to the page or the caption
  await until(() => page.evaluate(() => document.activeElement?.classList.contains('ProseMirror') && !document.querySelector('figcaption').contains(getSelection().anchorNode)), 'the caret back in the text');
  await caption.click();
  await page.keyboard.type(' and more');
  await page.keyboard.press('Escape');
  assert.equal(await caption.textContent(), 'The quay at dusk');
  await page.locator('.ProseMirror p').last().click();
  assert.equal((await stored()).caption, 'The quay at dusk');

  // the fields: unlocked, the height alone keeps the width; locked again, the height goes
  await img.click();
  const bar = page.locator('[data-image-toolbar]');
  await bar.waitFor();
  assert.equal(await bar.getByLabel('Height in pixels').isDisabled(), true);
  await bar.getByLabel('Width in pixels').fill('300');
  await bar.getByLabel('Width in pixels').press('Enter');
  await until(async () => (await stored()).width === 300, 'the width from the field');
  await bar.getByRole('button', { name: 'Lock proportions' }).click();
  await bar.getByLabel('Height in pixels').fill('100');
  await bar.getByLabel('Height in pixels').press('Enter');
  await until(async () => (await stored()).height === 100, 'the height from the field');
  assert.equal((await stored()).width, 300);
  await bar.getByRole('button', { name: 'Lock proportions' }).click();
  await until(async () => (await stored()).height === null, 'proportions again');
  await screenshot(page, 'editor-figure');

  // every one of these went as a toolbar edit
  const { envelopes } = await serverDoc(rig, DOCS.spring);
  assert.ok(envelopes.length >= 6);
  assert.ok(envelopes.every((e) => e.meta.src === 'toolbar'), JSON.stringify(envelopes.map((e) => e.meta.src)));
});

test('copying a picture, and a chooser closed without a file', async () => {
  const { page, context } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: rig.webUrl });
  const img = page.locator('.np-figure img.np-image');
  await until(async () => (await img.getAttribute('src'))?.startsWith('data:image/png'), 'the seeded picture');
  // as in the shell, a write outside the handling of a click is refused
  assert.equal(await page.evaluate(() => navigator.clipboard.writeText('x').then(() => 'written', (e) => e.name)), 'NotAllowedError');
  await img.click();
  const bar = page.locator('[data-image-toolbar]');
  await bar.getByRole('button', { name: 'Copy' }).click();
  await toast(page, 'info', 'Image copied.');
  assert.deepEqual(await page.evaluate(async () => (await navigator.clipboard.read()).flatMap((item) => item.types)), ['image/png']);

  const before = await serverDoc(rig, DOCS.spring);
  // the chooser stays open until the page hears it was closed without a file
  const chooser = page.waitForEvent('filechooser');
  await bar.getByRole('button', { name: 'Replace' }).click();
  await chooser;
  await page.locator('.np-figure[data-busy="true"]').waitFor();
  await page.evaluate(() => document.querySelector('input[data-image-chooser]').dispatchEvent(new Event('cancel')));
  await page.locator('.np-figure[data-busy]').waitFor({ state: 'detached' });
  assert.equal(await page.locator('input[data-image-chooser]').count(), 0);
  assert.equal((await serverDoc(rig, DOCS.spring)).version, before.version);
  assert.equal(await bar.isVisible(), true, 'the image stays selected');
});

test('a reader sees the picture and may only copy it', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, email: 'writer2@demo.mirel.test', viewport: wide, editable: false });
  const img = page.locator('.np-figure img.np-image');
  await until(async () => (await img.getAttribute('src'))?.startsWith('data:image/png'), 'the seeded picture');
  assert.equal(await page.locator('.np-figure-handle').evaluateAll((hs) => hs.filter((h) => !h.hidden).length), 0);
  assert.equal(await page.locator('figcaption').getAttribute('contenteditable'), null);
  await img.click();
  const bar = page.locator('[data-image-toolbar]');
  await bar.waitFor();
  assert.deepEqual(await bar.getByRole('button').allTextContents(), ['Copy']);
  await bar.getByText('Read only').waitFor();
});

test('the width field keeps what is being typed while transactions and resizes arrive, until it is left', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  const img = page.locator('.np-figure img.np-image');
  await until(async () => (await img.getAttribute('src'))?.startsWith('data:image/png'), 'the seeded picture');
  await img.click();
  const bar = page.locator('[data-image-toolbar]');
  const width = bar.getByLabel('Width in pixels');
  await bar.waitFor();
  const drawn = await width.inputValue();

  // an edit whose answer comes while the writer is typing in the field
  await rig.api('/__control/script', { method: 'POST', body: { action: 'delay_acks', ms: 1200 } });
  await bar.getByRole('button', { name: 'Align right' }).click();
  await width.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('25');
  await saved(page);
  await page.setViewportSize({ width: wide.width - 40, height: wide.height });
  assert.equal(await width.inputValue(), '25', 'the answer and the resize left the field alone');
  await page.keyboard.type('0');
  await page.keyboard.press('Enter');
  await until(async () => (await serverImages(DOCS.spring))[0]?.width === 250, 'the typed width stored');
  assert.equal(await width.inputValue(), '250');

  // left with nothing usable in it, the field shows the drawn size again
  await width.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('wide');
  await page.keyboard.press('Enter');
  await until(async () => (await width.inputValue()) === '250', 'the drawn width back');
  assert.notEqual(drawn, '250');
});
