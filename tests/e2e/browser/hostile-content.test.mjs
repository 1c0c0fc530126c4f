// Crafted stored documents and remote steps in Chromium: what they hold stays
// inside the page's allow-lists and bounds, and what the page cannot hold is
// refused with its own message instead of a blank or crashed window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, para, saved, seedDoc, text, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const cell = (attrs, ...content) => ({ type: 'tableCell', attrs, content: content.length ? content : [para(text('cell'))] });
const table = (...rows) => ({ type: 'table', content: rows.map((cells) => ({ type: 'tableRow', content: cells })) });

function deepList(levels) {
  const root = { type: 'bulletList', content: [] };
  let list = root;
  for (let i = 1; i < levels; i += 2) {
    const next = { type: 'bulletList', content: [] };
    list.content.push({ type: 'listItem', content: [para(text('deep')), next] });
    list = next;
  }
  list.content.push({ type: 'listItem', content: [para(text('deep'))] });
  return root;
}

const overlay = 'fixed inset-0 z-50 bg-red-600 text-white text-6xl';

// What covers the middle of the window, and the links as the DOM holds them.
async function surface(page) {
  return page.evaluate(() => {
    const hit = document.elementFromPoint(window.innerWidth / 2, window.innerHeight / 2);
    return {
      coveredByLink: !!hit?.closest('a'),
      links: [...document.querySelectorAll('.ProseMirror a')].map((a) => [a.getAttribute('class'), a.getAttribute('target'), a.getAttribute('rel')]),
      fixed: [...document.querySelectorAll('.ProseMirror *')].filter((el) => getComputedStyle(el).position === 'fixed').length,
    };
  });
}

test('a stored link and table with layout attacks render inside the allow-lists, read-only and live', async () => {
  await seedDoc(
    rig,
    DOCS.empty,
    para(text('Cover link', [{ type: 'link', attrs: { href: 'https://a.example/', class: overlay, target: '_top', rel: 'opener' } }, { type: 'textStyle', attrs: { fontSize: '9999pt' } }])),
    table([cell({ colspan: 2, colwidth: [120.6, 4000] }), cell({})], [cell({}), cell({}), cell({})]),
    para(text('after')),
  );
  const { page, errors } = await openEditorPage(rig, { editable: false });
  await page.waitForSelector('.ProseMirror a');
  const readOnly = await surface(page);
  await page.waitForSelector('.ProseMirror[contenteditable="true"]', { timeout: 30000 });
  const live = await surface(page);
  for (const seen of [readOnly, live]) {
    assert.deepEqual(seen, { coveredByLink: false, links: [[null, '_blank', 'noopener noreferrer nofollow']], fixed: 0 });
  }
  assert.equal(await page.$('.ProseMirror span[style*="9999"]'), null);
  const widths = await page.$$eval('.ProseMirror col', (cols) => cols.map((c) => c.style.width));
  assert.ok(widths.every((w) => !w || parseFloat(w) <= 10000), `bounded column widths: ${widths}`);
  await screenshot(page, 'hostile-content-rendered');
  assert.deepEqual(errors, []);
});

test('stored documents the page cannot hold are refused with its message, never a blank window', async () => {
  const cases = [
    ['colwidth holding style, colspan 1,000,000', [table([cell({ colspan: 1000000, colwidth: ['1px; position:fixed; inset:0; background:url(http://127.0.0.1:9/x)'] }, para(text('Attacker text')))])], /table cell/],
    // three times the page's bound; deeper values do not pass the rig's own bridge
    ['600 levels of nesting', [deepList(600)], /nested more than \d+ levels deep/],
  ];
  for (const [name, content, reason] of cases) {
    await rig.reset();
    await seedDoc(rig, DOCS.empty, ...content);
    const { page, errors } = await openEditorPage(rig, { editable: false });
    const alert = page.locator('[data-editor-page] [role="alert"]', { hasText: 'The document does not fit this editor' });
    await alert.waitFor({ timeout: 30000 });
    assert.match(await alert.textContent(), reason, name);
    assert.equal(await page.$('.ProseMirror table, .ProseMirror ul'), null, name);
    assert.equal(await page.getAttribute('.ProseMirror', 'contenteditable'), 'false', name);
    assert.deepEqual(await surface(page), { coveredByLink: false, links: [], fixed: 0 }, name);
    await screenshot(page, `hostile-content-refused-${content[0].type}`);
    assert.deepEqual(errors, [], name);
    await rig.closePages();
  }
});

test('a live remote step with colspan 1,000,000 is refused and the editor resyncs', async () => {
  await seedDoc(rig, DOCS.empty, table([cell({}, para(text('private words'))), cell({})]), para(text('after')));
  const app = await openEditorPage(rig);
  await saved(app.page);
  const frame = { t: 'remote_ops', steps: [{ stepType: 'attr', pos: 2, attr: 'colspan', value: 1000000 }], authorId: 'someone', version: 0 };
  await app.emit('sync:message', JSON.stringify(frame));
  const logged = () => app.calls.filter((c) => c.cmd === 'log_line').map((c) => c.args.line);
  const line = await until(() => logged().find((l) => l.includes('remote steps could not be applied')), 'the refusal in the log');
  assert.doesNotMatch(line, /private words/);
  await saved(app.page);
  assert.deepEqual(await app.page.$$eval('.ProseMirror td', (tds) => tds.map((td) => td.getAttribute('colspan'))), ['1', '1']);
  assert.equal(await app.page.getAttribute('.ProseMirror', 'contenteditable'), 'true');
  assert.ok(logged().every((l) => !l.includes('private words')), 'no document text in the page log');
  assert.deepEqual(app.errors, []);
});
