// Signing in through the real shell: the sign-in form, the demo workspace's
// list, opening a document and typing into it. The shell keeps the tokens, so
// the page stores only the placeholder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { buildDir, startDesktop, waitFor } from '../lib/desktop.mjs';
import { ensureFakeApi } from '../lib/browser.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
let api;
let app;

const control = (what, body) => api.control(what, body);

async function shot(name) {
  const dir = path.join(buildDir(), 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  await app.screenshot(path.join(dir, `${name}.png`));
}

before(async () => {
  api = await ensureFakeApi();
  await control('reset', {});
  app = await startDesktop();
  await app.waitForPage();
});

after(async () => {
  await app?.close();
  await api?.close();
});

test('signs in through the shell, sees the demo workspace, opens a document and types into it', async (t) => {
  await app.waitForScript("return !!document.querySelector('#email, [data-placeholder=\"SignInScreen\"]')", { timeout: 30000, message: 'the sign-in screen' });
  if (await app.execute("return !!document.querySelector('[data-placeholder=\"SignInScreen\"]')")) {
    t.skip('the sign-in screen is still the placeholder in web/app/screens.ts');
    return;
  }
  for (const [id, text] of [['#email', 'writer@demo.mirel.test'], ['#password', 'demo-password-1']]) {
    const field = await app.find(id);
    await app.click(field);
    await app.sendKeys(field, text);
  }
  await shot('desktop-signin');
  await app.click(await app.find('button[type=submit]'));

  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"]')`, { timeout: 30000, message: 'the demo workspace list' });
  assert.equal(await app.execute("return document.querySelector('[data-testid=workspace-name]').textContent"), 'Newsroom');
  assert.equal(await app.execute("return localStorage.getItem('mirel.token')"), 'desktop');
  // The browser-mode note is not shown on the desktop.
  assert.equal(await app.execute("return document.body.textContent.includes('Read-only in browser')"), false);
  await shot('desktop-browser');
  const login = (await control('log')).requests.find((r) => r.path === '/auth/login');
  assert.equal(login.headers['x-mirel-client'], 'desktop');

  // A table row has no box of its own for WebDriver: click its title.
  await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid=doc-title]`));
  await app.waitForScript("return !!document.querySelector('.ProseMirror, [data-placeholder=\"EditorPage\"]')", { timeout: 30000, message: 'the editor page' });
  if (await app.execute("return !!document.querySelector('[data-placeholder=\"EditorPage\"]')")) {
    t.skip('the editor page is still the placeholder in web/app/screens.ts');
    return;
  }
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  const editor = await app.find('.ProseMirror');
  await app.click(editor);
  await app.sendKeys(editor, 'Hello');
  await waitFor(async () => (await control(`doc/${DOC}`)).text === 'Hello', { timeout: 30000, message: 'the server text "Hello"' });
  await shot('desktop-editor');
});
