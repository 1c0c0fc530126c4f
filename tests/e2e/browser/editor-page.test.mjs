// The editor page's toolbar and its dialogs in Chromium, against the fake API
// with the desktop stub: what each control does to the document the server
// holds, and screenshots of the page.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot, startBrowser } from '../lib/browser.mjs';
import { DOCS, marksOf, openEditorPage, saved, serverDoc, until } from '../lib/editor-page.mjs';

let rig;
before(async () => {
  rig = await startBrowser();
});
after(async () => rig?.close());
beforeEach(async () => rig.reset());

const wide = { width: 1440, height: 900 };

async function typeAndSelect(page, text) {
  await page.click('.ProseMirror');
  await page.keyboard.type(text);
  await page.keyboard.press('Control+A');
}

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
  assert.deepEqual(errors, []);
});

test('marks, block style, lists and alignment from the toolbar reach the server', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await typeAndSelect(page, 'Quarterly figures');
  await saved(page);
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
  const colourPicker = async () => {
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
  await page.getByRole('button', { name: 'Highlight' }).click();
  const highlight = page.locator('[data-colour-picker]');
  assert.deepEqual(await highlight.locator('[data-recent] button').evaluateAll((b) => b.map((x) => x.getAttribute('aria-label'))), ['#12AB9F', '#c62828']);
  await highlight.getByRole('button', { name: 'Yellow' }).click();
  await until(async () => marksOf((await serverDoc(rig, DOCS.empty)).doc).has('highlight'), 'a highlight');
  assert.equal(await page.getByRole('button', { name: 'Highlight' }).getAttribute('aria-pressed'), 'true');
});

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
  await page.keyboard.press('Home');
  for (let i = 0; i < 'Read the '.length; i++) await page.keyboard.press('ArrowRight');
  await page.keyboard.down('Shift');
  for (let i = 0; i < 'report'.length; i++) await page.keyboard.press('ArrowRight');
  await page.keyboard.up('Shift');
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

test('a formatted document, a table and a narrow window', async () => {
  await rig.api(`/__control/doc/${DOCS.empty}`, {
    method: 'POST',
    body: {
      doc: {
        type: 'doc',
        content: [
          { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'School board election guide' }] },
          {
            type: 'paragraph',
            content: [
              { type: 'text', text: 'Voters choose ' },
              { type: 'text', marks: [{ type: 'bold' }], text: 'three trustees' },
              { type: 'text', text: ' this spring. Read the ' },
              { type: 'text', marks: [{ type: 'link', attrs: { href: 'https://example.com/guide' } }], text: 'full guide' },
              { type: 'text', text: ' and mark the ' },
              { type: 'text', marks: [{ type: 'highlight', attrs: { color: '#fff3a3' } }], text: 'dates' },
              { type: 'text', text: '.' },
            ],
          },
          { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Key dates' }] },
          {
            type: 'bulletList',
            content: ['Nominations close on 4 March', 'Candidate forum on 18 March', 'Polling day on 2 April'].map((t) => ({
              type: 'listItem',
              content: [{ type: 'paragraph', content: [{ type: 'text', text: t }] }],
            })),
          },
          { type: 'blockquote', content: [{ type: 'paragraph', content: [{ type: 'text', marks: [{ type: 'italic' }], text: 'Every vote is counted by hand.' }] }] },
          { type: 'paragraph' },
        ],
      },
    },
  });
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.mouse.move(5, 500);
  await screenshot(page, 'editor-page-formatted');

  await page.click('.ProseMirror > p:last-child');
  await page.getByRole('button', { name: 'Insert', exact: true }).click();
  const grid = page.locator('[data-table-picker]');
  assert.equal(await grid.locator('button').count(), 25);
  await grid.getByRole('button', { name: '5 by 5' }).hover();
  assert.equal(await grid.locator('button').count(), 36, 'the grid grows by one row and column');
  await grid.getByRole('button', { name: '6 by 6' }).hover();
  await grid.getByRole('button', { name: '7 by 7' }).hover();
  await grid.getByRole('button', { name: '8 by 8' }).hover();
  assert.equal(await grid.locator('button').count(), 64, 'never beyond 8 by 8');
  await grid.getByRole('button', { name: '2 by 3' }).hover();
  assert.equal(await grid.locator('[data-table-caption]').textContent(), '2 × 3');
  await grid.getByRole('button', { name: '3 by 3' }).click();
  const tools = page.locator('[data-table-tools]');
  await tools.waitFor();
  await until(async () => (await serverDoc(rig, DOCS.empty)).doc.content.some((b) => b.type === 'table'), 'a table');
  const table = (await serverDoc(rig, DOCS.empty)).doc.content.find((b) => b.type === 'table');
  assert.deepEqual(table.content[0].content.map((c) => c.type), ['tableHeader', 'tableHeader', 'tableHeader']);
  await page.keyboard.type('Date');
  await tools.getByRole('button', { name: 'Insert row below' }).click();
  await until(async () => (await serverDoc(rig, DOCS.empty)).doc.content.find((b) => b.type === 'table').content.length === 4, 'a fourth row');
  await page.mouse.move(5, 500);
  await screenshot(page, 'editor-page-table');

  await tools.getByRole('button', { name: 'Delete table' }).click();
  await tools.waitFor({ state: 'detached' });
  await until(async () => !(await serverDoc(rig, DOCS.empty)).doc.content.some((b) => b.type === 'table'), 'the table deleted');

  await page.setViewportSize({ width: 900, height: 800 });
  const bar = page.locator('[role="toolbar"][aria-label="Formatting"]');
  // the toolbar scrolls sideways rather than wrapping or spilling out
  assert.equal(await bar.evaluate((el) => getComputedStyle(el).overflowX), 'auto');
  await bar.getByRole('button', { name: 'More formatting' }).scrollIntoViewIfNeeded();
  assert.ok(await bar.getByRole('button', { name: 'More formatting' }).isVisible());
  const headerFits = await page.evaluate(() => {
    const header = document.querySelector('[data-editor-page] header');
    return header.scrollWidth <= header.clientWidth + 1;
  });
  assert.ok(headerFits, 'the header fits a narrow window');
  await screenshot(page, 'editor-page-narrow');
});

test('the brief panel, the review note and who sees which header controls', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  await page.getByRole('button', { name: 'Show brief' }).click();
  const panel = page.getByRole('complementary', { name: 'Brief' });
  await panel.waitFor();
  assert.equal(await page.getByRole('button', { name: 'Hide brief' }).first().getAttribute('aria-pressed'), 'true');
  assert.ok(await panel.getByText('Pasting is disabled in this document. You can still cut and move text you have written yourself.').isVisible());
  assert.match(await panel.textContent(), /Length[\d,]+[–-][\d,]+ words/);
  for (const link of await panel.locator('a').all()) {
    const href = await link.getAttribute('href');
    assert.match(href, /^https?:\/\//);
    assert.equal(await link.textContent(), href.replace(/^https?:\/\//, ''));
    assert.equal(await link.getAttribute('rel'), 'noreferrer noopener');
  }
  // Wren writes this document: she may share it, and may not move it to the bin
  assert.equal(await page.getByRole('button', { name: 'Share' }).count(), 1);
  assert.equal(await page.getByRole('button', { name: 'Delete this document' }).count(), 0);
  await page.mouse.move(5, 500);
  await screenshot(page, 'editor-page-brief');
  await panel.getByRole('button', { name: 'Hide brief' }).click();
  await panel.waitFor({ state: 'detached' });
  await page.close();

  const sentBack = await openEditorPage(rig, { doc: '30000000-0000-4000-8000-00000000000c', email: 'writer2@demo.mirel.test', viewport: wide });
  const note = sentBack.page.locator('[data-review-note]');
  await note.waitFor();
  assert.match(await note.textContent(), /^Sent back( by .+)?\S/);
  await sentBack.page.close();

  const admin = await openEditorPage(rig, { doc: DOCS.spring, email: 'admin@demo.mirel.test', viewport: wide, editable: false });
  await admin.page.getByRole('button', { name: 'Delete this document' }).waitFor();
  assert.equal(await admin.page.getByRole('button', { name: 'Share' }).count(), 1);
});
