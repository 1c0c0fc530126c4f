// The editor page's layout in Chromium, against the fake API with the desktop
// stub: screenshots, the table grid, a narrow window, the brief panel and the
// header controls by role.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, serverDoc, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };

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
