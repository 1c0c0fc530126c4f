// The editor page's toolbar in Chromium, against the fake API with the desktop
// stub: what its controls do to the document the server holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, marksOf, openEditorPage, saved, serverDoc, typeAndSelect, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };

test('the empty page: placeholder, word count and toolbar tooltips', async () => {
  const { page, errors } = await openEditorPage(rig, { viewport: wide });
  await page.waitForSelector('.ProseMirror p.is-editor-empty[data-placeholder="Start writing…"]');
  assert.match(await page.textContent('[data-figures="count"]'), /^0( \/ [\d,–-]+)? words$/);
  await page.getByRole('button', { name: 'Bold' }).hover();
  const tip = page.getByRole('tooltip');
  await tip.waitFor();
  assert.match(await tip.textContent(), /^BoldCtrl\+B$/);
  assert.equal(await page.getByRole('button', { name: 'Undo' }).isDisabled(), true);
  await page.mouse.move(5, 500);
  await screenshot(page, 'editor-page-empty');
  // the workflow bar follows the document from empty to written and back
  const send = page.getByTestId('workflow-bar').getByRole('button', { name: 'Send for review' });
  assert.equal(await send.isDisabled(), true);
  await page.click('.ProseMirror');
  await page.keyboard.type('Two words');
  await until(() => send.isEnabled(), 'sending once there are words');
  for (let i = 0; i < 'Two words'.length; i++) await page.keyboard.press('Backspace');
  await until(() => send.isDisabled(), 'asking for words again once they are gone');
  assert.deepEqual(errors, []);
});

test('marks, block style, lists and alignment from the toolbar reach the server', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await typeAndSelect(page, 'Quarterly figures');
  await saved(page);
  // undo and redo follow the history apart from the rest of the bar
  await until(() => page.getByRole('button', { name: 'Undo' }).isEnabled(), 'undo available after typing');
  assert.equal(await page.getByRole('button', { name: 'Redo' }).isDisabled(), true);
  for (const name of ['Bold', 'Italic', 'Underline']) await page.getByRole('button', { name }).click();
  assert.equal(await page.getByRole('button', { name: 'Bold' }).getAttribute('aria-pressed'), 'true');
  // the editor keeps its focus and selection through the toolbar
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true);
  await until(async () => {
    const marks = marksOf((await serverDoc(rig, DOCS.empty)).doc);
    return ['bold', 'italic', 'underline'].every((m) => marks.has(m));
  }, 'bold, italic and underline at the server');

  await page.getByRole('combobox', { name: 'Text style' }).click();
  await page.getByRole('option', { name: 'Heading 2' }).click();
  await until(async () => (await serverDoc(rig, DOCS.empty)).doc.content[0].type === 'heading', 'a heading');
  assert.equal((await serverDoc(rig, DOCS.empty)).doc.content[0].attrs.level, 2);
  assert.equal(await page.textContent('[aria-label="Text style"]'), 'Heading 2');

  await page.getByRole('button', { name: 'Alignment' }).click();
  await page.getByRole('menuitem', { name: /Align centre/ }).click();
  await until(async () => (await serverDoc(rig, DOCS.empty)).doc.content[0].attrs.textAlign === 'center', 'centred');

  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.getByRole('combobox', { name: 'Text style' }).click();
  await page.getByRole('option', { name: 'Normal text' }).click();
  await page.getByRole('button', { name: 'Bulleted list' }).click();
  await page.keyboard.type('first point');
  await page.keyboard.press('Enter');
  await page.keyboard.type('second point');
  await page.getByRole('button', { name: 'Increase indent' }).click();
  await until(async () => {
    const list = (await serverDoc(rig, DOCS.empty)).doc.content.find((b) => b.type === 'bulletList');
    return list?.content.length === 1 && list.content[0].content[1]?.type === 'bulletList';
  }, 'a nested list item');
  await saved(page);
  const { envelopes } = await serverDoc(rig, DOCS.empty);
  assert.ok(envelopes.some((e) => e.meta.src === 'toolbar'), 'toolbar edits are recorded as such');
});

test('colours: picking, the empty entry, recent colours and a custom colour', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await typeAndSelect(page, 'Colourful words');
  // a closed picker stays in the page while it animates out; open the next one only once it is gone
  const pickersGone = () => until(async () => (await page.locator('[data-colour-picker]').count()) === 0, 'the picker closed');
  const colourPicker = async () => {
    await pickersGone();
    await page.getByRole('button', { name: 'Text colour' }).click();
    return page.locator('[data-colour-picker]');
  };
  let picker = await colourPicker();
  await picker.getByRole('button', { name: 'Red', exact: true }).click();
  await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('#c62828'), 'red text');
  await page.keyboard.press('Escape');
  picker = await colourPicker();
  assert.deepEqual(await picker.locator('[data-recent] button').evaluateAll((b) => b.map((x) => x.getAttribute('aria-label'))), ['#c62828']);
  await picker.getByRole('button', { name: 'Red', exact: true }).click();
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('mirel.recentColors'))), ['#c62828']);
  await page.keyboard.press('Escape');

  picker = await colourPicker();
  await picker.getByRole('button', { name: 'Default' }).click();
  await until(async () => !JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('#c62828'), 'the colour removed');
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('mirel.recentColors'))), ['#c62828']);
  await page.keyboard.press('Escape');

  // a three-digit colour does not apply; upper-case hexadecimal does, as typed
  picker = await colourPicker();
  const field = picker.getByRole('textbox', { name: 'Custom colour' });
  assert.equal(await field.inputValue(), '#3b82f6');
  await field.fill('#abc');
  assert.equal(await picker.getByRole('button', { name: 'Apply' }).isDisabled(), true);
  await field.fill('#12AB9F');
  await field.press('Enter');
  await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('#12AB9F'), 'the custom colour');
  await page.keyboard.press('Escape');

  // the highlight picker shares the recent list
  await pickersGone();
  await page.getByRole('button', { name: 'Highlight' }).click();
  const highlight = page.locator('[data-colour-picker]');
  assert.deepEqual(await highlight.locator('[data-recent] button').evaluateAll((b) => b.map((x) => x.getAttribute('aria-label'))), ['#12AB9F', '#c62828']);
  await highlight.getByRole('button', { name: 'Yellow' }).click();
  await until(async () => marksOf((await serverDoc(rig, DOCS.empty)).doc).has('highlight'), 'a highlight');
  assert.equal(await page.getByRole('button', { name: 'Highlight' }).getAttribute('aria-pressed'), 'true');
});
