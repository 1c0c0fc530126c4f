// Version history of a long record in the real shell: the list of more than
// 10,000 versions (an answer of about a megabyte through the shell's api_call)
// reaches its oldest row, a long version is previewed whole, and Escape pressed
// on the display goes back to the text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { signInThroughShell } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const INTERVIEW = '30000000-0000-4000-8000-000000000003'; // #3, the long interview
let api;
let app;
useDesktop((d) => ({ api, app } = d));

const run = promisify(execFile);
const script = (body) => app.waitForScript(body, { timeout: 30000, message: body });

// The fake's own answer, read as the editor would be given it.
async function asEditor(path) {
  const login = await fetch(`${api.url}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email: 'editor@demo.mirel.test', password: 'demo-password-1' }),
  }).then((r) => r.json());
  return fetch(api.url + path, { headers: { authorization: `Bearer ${login.accessToken}` } }).then((r) => r.json());
}

test('a history of thousands of versions through the shell: every row reachable, a long version whole, Escape back', async () => {
  await signInThroughShell(app, 'editor@demo.mirel.test');
  const row = `tr[data-doc-id="${INTERVIEW}"]`;
  await script(`return !!document.querySelector('${row}')`);
  await app.click(await app.find(`${row} [data-testid="doc-title"]`));
  await script("return (document.querySelector('[data-editor-page] .ProseMirror')?.childElementCount ?? 0) > 5");

  const { versions, current } = await asEditor(`/docs/${INTERVIEW}/versions`);
  assert.ok(versions.length > 10000);
  await app.click(await app.find('button[aria-label="Version history"]'));
  await script("return document.querySelectorAll('[data-version-panel] [data-version]').length > 0");
  const top = await app.execute("const r = document.querySelector('[data-version-panel] [data-version]'); return { version: r.dataset.version, text: r.textContent, drawn: document.querySelectorAll('[data-version-panel] [data-version]').length }");
  assert.equal(top.version, String(current));
  assert.match(top.text, /Current/);
  assert.ok(top.drawn < 100, `only the rows in view are drawn, not ${top.drawn}`);
  await app.execute("const box = document.querySelector('[data-version-panel] .overflow-y-auto'); box.scrollTop = box.scrollHeight; return true");
  await script("return !!document.querySelector('[data-version-panel] [data-version=\"0\"]')");
  await app.execute("document.querySelector('[data-version-panel] .overflow-y-auto').scrollTop = 0; return true");

  // a long version, read-only, every block of it
  const chosen = versions[2].version;
  await script(`return !!document.querySelector('[data-version-panel] [data-version="${chosen}"]')`);
  await app.click(await app.find(`[data-version-panel] [data-version="${chosen}"] button`));
  await script("return (document.querySelector('[data-version-preview] .ProseMirror')?.childElementCount ?? 0) > 5");
  const { doc } = await asEditor(`/docs/${INTERVIEW}/at?version=${chosen}`);
  const blocks = doc.content.map((b) => (b.content ?? []).map((t) => t.text ?? '').join(''));
  const shown = await app.execute("return { blocks: [...document.querySelectorAll('[data-version-preview] .ProseMirror > *')].map((b) => b.textContent), editable: document.querySelector('[data-version-preview] .ProseMirror').getAttribute('contenteditable'), note: document.querySelector('[data-preview-note]')?.textContent }");
  assert.deepEqual(shown.blocks, blocks);
  assert.equal(shown.editable, 'false');
  assert.equal(shown.note, `Showing version ${chosen}. Nothing has changed yet - restore it, or press Escape to go back to the current draft.`);
  await app.shot('desktop-version-preview-long');

  // Escape on the display, as the writer presses it
  await run('xdotool', ['key', 'Escape']);
  await script("return !document.querySelector('[data-version-preview]') && !document.querySelector('[data-preview-note]')");
  const back = await app.execute("const pm = document.querySelector('[data-editor-page] .ProseMirror'); return { blocks: pm.childElementCount, seen: pm.getBoundingClientRect().height > 0 && getComputedStyle(pm.parentElement).visibility !== 'hidden' }");
  assert.ok(back.blocks > 5);
  assert.equal(back.seen, true);
});
