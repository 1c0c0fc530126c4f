// Live editing in the real shell: typing reaches the fake API as signed
// envelopes, one at a time, and a socket closed by the server is replaced by a
// new document session without losing what was typed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { signInThroughShell, startDesktop, waitFor } from '../lib/desktop.mjs';
import { ensureFakeApi } from '../lib/browser.mjs';
import { checkEnvelopes } from '../lib/sync-check.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
let api;
let app;

const control = (what, body) => api.control(what, body);

async function framesOf(sessionId) {
  const log = await control('log');
  return log.frames?.[sessionId] ?? [];
}

async function sessionsOfDoc() {
  const { sessions } = await control(`doc/${DOC}`);
  return sessions ?? [];
}

// The document's sessions that sent at least one envelope, oldest first.
async function writingSessions() {
  const log = await control('log');
  return (await sessionsOfDoc()).filter((s) => (log.frames?.[s.id] ?? []).some((f) => f.dir === 'in' && f.frame.t === 'ops'));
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

test('typing reaches the server as signed envelopes, and a closed socket opens a new session', async (t) => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"], [data-placeholder="WorkspaceBrowser"]')`, { timeout: 30000, message: 'the document list' });
  if (await app.execute("return !!document.querySelector('[data-placeholder=\"WorkspaceBrowser\"]')")) {
    t.skip('the document browser is still the placeholder in web/app/screens.ts');
    return;
  }
  await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`));
  await app.waitForScript("return !!document.querySelector('.ProseMirror, [data-placeholder=\"EditorPage\"]')", { message: 'the editor page' });
  if (await app.execute("return !!document.querySelector('[data-placeholder=\"EditorPage\"]')")) {
    t.skip('the editor page is still the placeholder in web/app/screens.ts');
    return;
  }
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  const editor = await app.find('.ProseMirror');
  await app.click(editor);
  await app.sendKeys(editor, 'Hello');

  await waitFor(async () => (await control(`doc/${DOC}`)).text === 'Hello', { timeout: 30000, message: 'the server text "Hello"' });
  const [first] = await writingSessions();
  const firstCheck = checkEnvelopes(await framesOf(first.id), first.key);
  assert.deepEqual(firstCheck.problems, []);
  assert.ok(firstCheck.envelopes.length >= 1);
  assert.ok(app.readLog().includes('[web] transport: desktop -> '), 'the transport line is logged');

  // The next envelope is applied but never answered; the socket then closes.
  await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { message: 'Saved' });
  await control('script', { action: 'drop_acks' });
  await app.sendKeys(editor, ' wor');
  await waitFor(async () => (await control(`doc/${DOC}`)).text.startsWith('Hello '), { message: 'the unanswered envelope' });
  await control('script', { action: 'close_socket', docId: DOC });

  await waitFor(async () => (await sessionsOfDoc()).some((s) => s.id !== first.id && s.connected), { timeout: 30000, message: 'a new document session' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'editable again' });
  const editorAgain = await app.find('.ProseMirror');
  await app.click(editorAgain);
  await app.pressKeys(['\uE010']);
  await app.sendKeys(editorAgain, 'ld');
  await waitFor(async () => (await control(`doc/${DOC}`)).text === 'Hello world', { timeout: 30000, message: 'the server text "Hello world"' });

  const second = (await writingSessions()).at(-1);
  assert.notEqual(second.id, first.id);
  assert.notEqual(second.key, first.key);
  const secondCheck = checkEnvelopes(await framesOf(second.id), second.key);
  assert.deepEqual(secondCheck.problems, []);
  assert.ok(secondCheck.envelopes.length >= 1);
  assert.equal(await app.execute("return document.querySelector('.ProseMirror').textContent"), 'Hello world');
  assert.match(app.readLog(), /\[web\] \[sync\] carried \d+ unconfirmed steps into the new session/);
});
