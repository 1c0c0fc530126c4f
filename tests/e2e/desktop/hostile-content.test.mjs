// Crafted stored documents in the real shell's web view: what the page cannot
// hold is refused with its own message, never a blank window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { signInThroughShell } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
let api;
let app;
useDesktop((d) => ({ api, app } = d));

const para = (t) => ({ type: 'paragraph', content: [{ type: 'text', text: t }] });

function deepList(levels) {
  const root = { type: 'bulletList', content: [] };
  let list = root;
  for (let i = 1; i < levels; i += 2) {
    const next = { type: 'bulletList', content: [] };
    list.content.push({ type: 'listItem', content: [para('deep'), next] });
    list = next;
  }
  list.content.push({ type: 'listItem', content: [para('deep')] });
  return root;
}

test('a deeply nested document and an unbounded table are refused with the page message', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  const cases = [
    ['nesting', deepList(1000), /nested more than \d+ levels deep/],
    ['table', { type: 'table', content: [{ type: 'tableRow', content: [{ type: 'tableCell', attrs: { colspan: 1000000, colwidth: ['1px; position:fixed; inset:0'] }, content: [para('Attacker text')] }] }] }, /table cell/],
  ];
  for (const [name, block, reason] of cases) {
    await api.control(`doc/${DOC}`, { doc: { type: 'doc', content: [block] } });
    await app.execute("[...document.querySelectorAll('[data-editor-page] button')].find((b) => b.textContent.trim() === 'Documents')?.click(); return true;");
    await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"] [data-testid="doc-title"]')`, { timeout: 30000, message: 'the document list' });
    await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`));
    await app.waitForScript("return /does not fit this editor/.test(document.querySelector('[data-editor-page] [role=\"alert\"]')?.textContent ?? '')", { timeout: 30000, message: `the refusal of ${name}` });
    const alert = await app.execute("return document.querySelector('[data-editor-page] [role=\"alert\"]').textContent");
    assert.match(alert, reason, name);
    assert.equal(await app.execute("return !!document.querySelector('.ProseMirror ul, .ProseMirror table')"), false, name);
    await app.shot(`desktop-hostile-${name}`);
  }
});
