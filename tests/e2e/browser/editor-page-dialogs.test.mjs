// The editor page's size and link dialogs in Chromium, against the fake API
// with the desktop stub: their rules and what they change at the server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DOCS, marksOf, openEditorPage, serverDoc, typeAndSelect, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };

test('font sizes: the list, a custom size and the size dialog rules', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await typeAndSelect(page, 'Sized text');
  const sizeSelect = page.getByRole('combobox', { name: 'Font size' });
  assert.equal((await sizeSelect.textContent()).trim(), '12');
  await sizeSelect.click();
  await page.getByRole('option', { name: '18', exact: true }).click();
  await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('18pt'), '18pt');

  await sizeSelect.click();
  await page.getByRole('option', { name: 'Custom…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Font size' });
  const field = dialog.getByRole('textbox');
  assert.equal(await field.inputValue(), '18');
  const apply = dialog.getByRole('button', { name: 'Apply' });
  for (const bad of ['3', '401']) {
    await field.fill(bad);
    await dialog.getByText('Pick a size between 4 and 400.').waitFor();
    assert.equal(await apply.isDisabled(), true);
  }
  await field.fill('');
  assert.equal(await dialog.getByText('Pick a size between 4 and 400.').count(), 0);
  assert.equal(await apply.isDisabled(), true);
  await field.fill('13');
  await field.press('Enter');
  await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('13pt'), '13pt');
  assert.equal((await sizeSelect.textContent()).trim(), '13');

  // "Custom…" chosen again while it is the selected entry still opens the dialog, filled with 13
  await sizeSelect.click();
  await page.getByRole('option', { name: 'Custom…' }).click();
  assert.equal(await dialog.getByRole('textbox').inputValue(), '13');
  await dialog.getByRole('textbox').fill('10.5');
  await dialog.getByRole('button', { name: 'Apply' }).click();
  await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('10.5pt'), '10.5pt');
});

test('the link dialog: address rules, applying and removing from the toolbar', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('Read the report today');
  // "report" selected by the editor: keys pressed faster than the browser reports each
  // caret move can be undone by the editor's next look at the selection
  await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.setTextSelection({ from: 10, to: 16 }));
  await page.getByRole('button', { name: 'Insert link' }).click();
  const dialog = page.getByRole('dialog', { name: 'Insert link' });
  const field = dialog.getByRole('textbox', { name: 'Address' });
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'np-link-address');
  assert.equal(await dialog.getByRole('button', { name: 'Apply' }).isDisabled(), true);
  await field.fill('ftp://files.example.com/a');
  await field.press('Enter');
  await dialog.getByText('Only http and https links can be added.').waitFor();
  await field.fill('exa mple.com');
  assert.equal(await dialog.getByRole('alert').count(), 0, 'typing clears the error');
  await field.press('Enter');
  await dialog.getByText('That does not look like a web address.').waitFor();
  await field.fill('example.com/reports/q3');
  await dialog.getByRole('button', { name: 'Apply' }).click();
  await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes('https://example.com/reports/q3'), 'the link');

  const remove = page.getByRole('button', { name: 'Remove link' }).first();
  await page.locator('.ProseMirror a').click();
  await remove.waitFor();
  // the toolbar's button with the caret inside the link removes all of it
  await page.locator('[role="toolbar"][aria-label="Formatting"]').getByRole('button', { name: 'Remove link' }).click();
  await until(async () => !marksOf((await serverDoc(rig, DOCS.empty)).doc).has('link'), 'the link removed');
});
