// Exporting a document from the share dialog in the real shell: the Word file
// goes through the native save dialog, answered with real keys, and the file
// written holds exactly the bytes the account API sent.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const run = promisify(execFile);
const DOC = '30000000-0000-4000-8000-000000000001'; // #1 "Spring launch announcement", Wren's
let api;
let app;
let dir;
useDesktop((d) => ({ api, app } = d));

before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-export-'));
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

async function saveDialog() {
  return waitFor(
    async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save As$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n').filter(Boolean)[0];
    },
    { timeout: 30000, message: 'the save dialog' },
  );
}

async function serverExport() {
  const login = await fetch(`${api.url}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email: 'writer@demo.mirel.test', password: 'demo-password-1' }),
  }).then((r) => r.json());
  return fetch(`${api.url}/documents/${DOC}/export/docx`, { headers: { authorization: `Bearer ${login.accessToken}` } }).then((r) => r.json());
}

test('the Word export is saved where the writer chose, byte for byte', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"]')`, { timeout: 30000, message: 'the document list' });
  await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`));
  await app.waitForScript("return !!document.querySelector('[data-editor-page] button[aria-label=\"Share\"]')", { timeout: 30000, message: 'the editor page' });
  await app.click(await app.find('button[aria-label="Share"]'));
  await app.waitForScript("return !!document.querySelector('[data-testid=\"share-none\"], [data-testid=\"share-live\"]')", { message: 'the share dialog' });
  const word = await app.execute(
    "return [...document.querySelectorAll('[data-testid=\"share-dialog\"] button')].findIndex((b) => b.textContent.trim() === 'Word')",
  );
  assert.ok(word >= 0, 'the Word button');
  const buttons = await app.findAll('[data-testid="share-dialog"] button');
  await app.click(buttons[word]);

  const target = path.join(dir, 'launch.docx');
  const id = await saveDialog();
  await app.shot('export-save-dialog');
  await run('xdotool', ['windowactivate', '--sync', id]).catch(() => {});
  await run('xdotool', ['key', 'ctrl+a']);
  await run('xdotool', ['type', '--delay', '10', target]);
  await run('xdotool', ['key', 'Return']);

  await waitFor(() => fs.existsSync(target) && fs.statSync(target).size > 0, { timeout: 30000, message: 'the written file' });
  const expected = Buffer.from((await serverExport()).data, 'base64');
  await waitFor(() => fs.readFileSync(target).equals(expected), { message: 'the bytes of the server’s export' });
  assert.equal(fs.readFileSync(target).subarray(0, 2).toString('latin1'), 'PK');
  // no failure toast, and the log names the file but holds no share token
  assert.equal(await app.execute("return document.body.textContent.includes('That document could not be exported.')"), false);
  await waitFor(() => app.readLog().includes('[export]'), { message: 'the export line' });
  assert.doesNotMatch(app.readLog(), /share-lighthouse|\/public\/shares\/[^…\s]/);
});

test('a share link opens the public page in the shell, with its document and analysis', async () => {
  await app.execute("location.hash = '#/shared/share-lighthouse-0001'; location.reload();");
  await app.waitForPage();
  await app.waitForScript("return !!document.querySelector('[data-testid=\"public-document\"]')", { timeout: 30000, message: 'the public document' });
  assert.equal(await app.title(), 'Interview: the lighthouse keeper');
  assert.equal(await app.execute("return document.querySelector('[data-testid=\"public-document\"]').getAttribute('contenteditable')"), 'false');
  await app.shot('shared-viewer-desktop');
  await app.click(await app.find('button[aria-pressed="false"]'));
  await app.waitForScript("return !!document.querySelector('[data-testid=\"work-summary\"]')", { timeout: 30000, message: 'the work summary' });
  assert.doesNotMatch(app.readLog(), /share-lighthouse-0001/);
});
