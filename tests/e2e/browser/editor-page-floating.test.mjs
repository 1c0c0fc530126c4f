// The editor page's other floating tools in Chromium against the fake API: the
// selection bubble, the header figures, the toasts and the table tools,
// editable on the desktop and read-only in the browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DOCS, link, openEditorPage, para, saved, seedDoc, serverDoc, text, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };
const guide = 'https://example.com/guide';

test('the selection bubble, the figures and the word count', async () => {
  const { page, context } = await openEditorPage(rig, { viewport: wide });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: rig.webUrl });
  const count = page.locator('[data-figures="count"]');
  await page.click('.ProseMirror');
  await page.keyboard.type('abc');
  await until(async () => /^1\b/.test(await count.textContent()), 'one word');
  // the same size, a different count
  await page.keyboard.press('Control+A');
  await page.keyboard.type('a b');
  await until(async () => /^2\b/.test(await count.textContent()), 'two words');

  await page.keyboard.press('Enter');
  await page.keyboard.type('one two');
  await page.keyboard.down('Shift');
  for (let i = 0; i < 7; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.up('Shift');
  // the figures follow the last key once the page has drawn it
  await page.locator('[data-figures="selection"]', { hasText: /^2 words, 7 characters selected$/ }).waitFor();
  const bubble = page.locator('[data-selection-bubble]');
  await bubble.waitFor();
  assert.ok(await bubble.getByRole('button', { name: 'Comment' }).isVisible());
  await bubble.getByRole('button', { name: 'Copy' }).click();
  await bubble.getByText('Copied').waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'one two');
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true);

  await page.keyboard.press('End');
  await page.keyboard.press('Shift+ArrowLeft');
  await page.locator('[data-figures="selection"]', { hasText: /^1 word, 1 character selected$/ }).waitFor();
  await page.keyboard.press('End');
  await page.keyboard.type('   ');
  await page.keyboard.down('Shift');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.up('Shift');
  // spaces alone: the count again, and no bubble
  await count.waitFor();
  await bubble.waitFor({ state: 'detached' });
});

test('a clipboard that cannot be written shows a warning', async () => {
  const { page } = await openEditorPage(rig, {
    viewport: wide,
    initScript: () => {
      const refuse = () => Promise.reject(new Error('denied'));
      Object.defineProperty(navigator, 'clipboard', { value: { write: refuse, writeText: refuse } });
    },
  });
  await page.click('.ProseMirror');
  await page.keyboard.type('some words');
  await page.keyboard.press('Control+A');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Copy' }).click();
  await page.locator('[data-toast="warn"]', { hasText: 'Could not reach the system clipboard.' }).waitFor();
});

test('toasts: the first paste notice, then warnings, never more than three', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  const paste = () =>
    page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'from elsewhere');
      document.querySelector('.ProseMirror').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
  await paste();
  await page.locator('[data-toast="info"]', { hasText: 'Pasting is disabled here.' }).waitFor();
  for (let i = 0; i < 3; i++) await paste();
  const toasts = page.locator('[data-toast]');
  await until(async () => (await toasts.count()) === 3 && (await page.locator('[data-toast="warn"]').count()) === 3, 'three warnings');
  assert.equal(await page.locator('[data-toast="info"]').count(), 0, 'the oldest went first');
  // a key typed after the pastes is all that reaches the server (their lifetime: toasts.test.tsx)
  await page.keyboard.type('x');
  await until(async () => (await serverDoc(rig, DOCS.empty)).text === 'x', 'only the typed key on the server');
});

test('the table tools follow the selection and never show while read-only', async () => {
  const table = {
    type: 'table',
    content: [0, 1].map((r) => ({
      type: 'tableRow',
      content: [0, 1].map((c) => ({ type: r ? 'tableCell' : 'tableHeader', content: [para(text(`r${r}c${c}`))] })),
    })),
  };
  await seedDoc(rig, DOCS.empty, para(text('Before the '), text('table', [link(guide)])), table, para(text('After.')));
  const { page } = await openEditorPage(rig, { viewport: wide });
  const tools = page.locator('[data-table-tools]');
  await page.click('.ProseMirror td >> nth=0');
  await tools.waitFor();
  const toolsBox = await tools.boundingBox();
  const tableBox = await page.locator('.ProseMirror table').boundingBox();
  assert.ok(Math.abs(toolsBox.y + toolsBox.height - (tableBox.y - 10)) <= 1, 'its bottom edge 10 px above the table');
  await tools.getByRole('button', { name: 'Toggle header row' }).click();
  await until(async () => (await serverDoc(rig, DOCS.empty)).doc.content[1].content[0].content[0].type === 'tableCell', 'no header row');
  await page.click('.ProseMirror > p:last-of-type');
  await tools.waitFor({ state: 'detached' });
  await saved(page);
  await page.close();

  // the same document in the browser: read-only, no table tools, a bubble without edits
  const token = await rig.signIn('writer@demo.mirel.test');
  const web = await rig.open(`/documents/${DOCS.empty}`, { token, viewport: wide });
  await web.page.getByText('Writing happens in the desktop app.').waitFor();
  await web.page.waitForSelector('.ProseMirror[contenteditable="false"]');
  assert.equal(await web.page.getByRole('button', { name: 'Bold' }).isDisabled(), true);
  await web.page.click('.ProseMirror td >> nth=0');
  await web.page.locator('.ProseMirror a').hover();
  const bubble = web.page.locator('[data-link-bubble]');
  await bubble.waitFor();
  // the selection is still in the cell, and the page has drawn since
  assert.equal(await web.page.locator('[data-table-tools]').count(), 0);
  assert.equal(await bubble.getByRole('button', { name: 'Change address' }).count(), 0);
  assert.equal(await bubble.getByRole('button', { name: 'Remove link' }).count(), 0);
  assert.ok(await bubble.getByRole('button', { name: 'Copy address' }).isVisible());
});
