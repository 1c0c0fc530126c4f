// Writing in the real shell, one boot for the whole path: the page boots to
// the sign-in asking who is signed in through the shell; signing in shows the
// demo workspace and a document takes typing; typing reaches the fake API as
// signed envelopes, one at a time, and a socket closed by the server is
// replaced by a new document session without losing what was typed; bold from
// the toolbar arrives as a signed addMark step from the toolbar. The shell
// keeps the tokens, so the page stores only the placeholder. Each test after
// the sign-in writes into a document of its own, emptied first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';
import { checkEnvelopes } from '../lib/sync-check.mjs';

// Wren's documents in the Newsroom.
const SCHOOL = '30000000-0000-4000-8000-00000000000a'; // #10, nothing written yet
const FLOOD = '30000000-0000-4000-8000-000000000006'; // #6
const LAUNCH = '30000000-0000-4000-8000-000000000001'; // #1
let api;
let app;
useDesktop((d) => ({ api, app } = d));

const control = (what, body) => api.control(what, body);

async function framesOf(sessionId) {
  const log = await control('log');
  return log.frames?.[sessionId] ?? [];
}

async function sessionsOf(doc) {
  const { sessions } = await control(`doc/${doc}`);
  return sessions ?? [];
}

// The document's sessions that sent at least one envelope, oldest first.
async function writingSessions(doc) {
  const log = await control('log');
  return (await sessionsOf(doc)).filter((s) => (log.frames?.[s.id] ?? []).some((f) => f.dir === 'in' && f.frame.t === 'ops'));
}

// Back to the list (the shell is still signed in), then the document, emptied
// first, open and editable; answers the editor element.
async function openEmptied(doc) {
  await control(`doc/${doc}`, { text: '' });
  await app.execute('location.reload();');
  await app.waitForPage();
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${doc}"]')`, { timeout: 30000, message: 'the document list' });
  // the list may still be settling when its row first appears
  await waitFor(async () => {
    await app.click(await app.find(`tr[data-doc-id="${doc}"] [data-testid="doc-title"]`));
    return true;
  }, { timeout: 30000, message: 'a click on the document row' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  const editor = await app.find('.ProseMirror');
  await app.click(editor);
  return editor;
}

test('boots to the sign-in with GET /me from the desktop client', async () => {
  await app.waitForScript("return document.documentElement.dataset.screen === 'SignInScreen'", {
    timeout: 30000,
    message: 'the sign-in screen',
  });
  // the screen is named once it is in place: its first field takes the keys from then on
  assert.equal(await app.execute('return document.activeElement?.id'), 'email');
  const { requests } = await control('log?path=/me');
  assert.equal(requests.length, 1);
  assert.equal(requests[0].method, 'GET');
  assert.equal(requests[0].headers['x-mirel-client'], 'desktop');
  assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
  const log = app.readLog();
  assert.match(log, /\[web\] boot: mirel:\/\/app\/index\.html/);
  assert.match(log, /\[web\] globals: core,event/);
  await app.shot('desktop-boot-signin');
});

test('signs in through the shell, sees the demo workspace, opens a document and types into it', async () => {
  await app.waitForScript("return !!document.querySelector('#email')", { timeout: 30000, message: 'the sign-in screen' });
  for (const [id, text] of [['#email', 'writer@demo.mirel.test'], ['#password', 'demo-password-1']]) {
    const field = await app.find(id);
    await app.click(field);
    await app.sendKeys(field, text);
  }
  await app.shot('desktop-signin');
  await app.click(await app.find('button[type=submit]'));

  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${SCHOOL}"]')`, { timeout: 30000, message: 'the demo workspace list' });
  assert.equal(await app.execute("return document.querySelector('[data-testid=workspace-name]').textContent"), 'Newsroom');
  assert.equal(await app.execute("return localStorage.getItem('mirel.token')"), 'desktop');
  // The browser-mode note is not shown on the desktop.
  assert.equal(await app.execute("return document.body.textContent.includes('Read-only in browser')"), false);
  await app.shot('desktop-browser');
  const login = (await control('log')).requests.find((r) => r.path === '/auth/login');
  assert.equal(login.headers['x-mirel-client'], 'desktop');

  // A table row has no box of its own for WebDriver: click its title.
  await app.click(await app.find(`tr[data-doc-id="${SCHOOL}"] [data-testid=doc-title]`));
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  const editor = await app.find('.ProseMirror');
  await app.click(editor);
  await app.sendKeys(editor, 'Hello');
  await waitFor(async () => (await control(`doc/${SCHOOL}`)).text === 'Hello', { timeout: 30000, message: 'the server text "Hello"' });
  await app.shot('desktop-editor');
});

test('typing reaches the server as signed envelopes, and a closed socket opens a new session', async () => {
  const editor = await openEmptied(FLOOD);
  await app.sendKeys(editor, 'Hello');

  await waitFor(async () => (await control(`doc/${FLOOD}`)).text === 'Hello', { timeout: 30000, message: 'the server text "Hello"' });
  const [first] = await writingSessions(FLOOD);
  const firstCheck = checkEnvelopes(await framesOf(first.id), first.key);
  assert.deepEqual(firstCheck.problems, []);
  assert.ok(firstCheck.envelopes.length >= 1);
  assert.ok(app.readLog().includes('[web] transport: desktop -> '), 'the transport line is logged');

  // The next envelope is applied but never answered; the socket then closes.
  await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { message: 'Saved' });
  await control('script', { action: 'drop_acks' });
  await app.sendKeys(editor, ' wor');
  await waitFor(async () => (await control(`doc/${FLOOD}`)).text.startsWith('Hello '), { message: 'the unanswered envelope' });
  await control('script', { action: 'close_socket', docId: FLOOD });

  await waitFor(async () => (await sessionsOf(FLOOD)).some((s) => s.id !== first.id && s.connected), { timeout: 30000, message: 'a new document session' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'editable again' });
  const editorAgain = await app.find('.ProseMirror');
  await app.click(editorAgain);
  await app.pressKeys(['\uE010']);
  await app.sendKeys(editorAgain, 'ld');
  await waitFor(async () => (await control(`doc/${FLOOD}`)).text === 'Hello world', { timeout: 30000, message: 'the server text "Hello world"' });

  const second = (await writingSessions(FLOOD)).at(-1);
  assert.notEqual(second.id, first.id);
  assert.notEqual(second.key, first.key);
  const secondCheck = checkEnvelopes(await framesOf(second.id), second.key);
  assert.deepEqual(secondCheck.problems, []);
  assert.ok(secondCheck.envelopes.length >= 1);
  assert.equal(await app.execute("return document.querySelector('.ProseMirror').textContent"), 'Hello world');
  assert.match(app.readLog(), /\[web\] \[sync\] carried \d+ unconfirmed steps into the new session/);
});

test('bold from the toolbar arrives as a signed addMark step from the toolbar', async () => {
  const editor = await openEmptied(LAUNCH);
  await app.sendKeys(editor, 'Make this bold');
  await waitFor(async () => (await control(`doc/${LAUNCH}`)).text === 'Make this bold', { timeout: 30000, message: 'the typed text at the server' });
  await app.waitForScript("return !!document.querySelector('[data-save-status=\"synced\"]')", { message: 'Saved' });

  // selected without keys: keys pressed since the last envelope would make its source the keyboard
  await app.execute("document.querySelector('.ProseMirror').editor.commands.selectAll()");
  await app.click(await app.find('[role="toolbar"][aria-label="Formatting"] button[aria-label="Bold"]'));
  await app.waitForScript("return document.querySelector('button[aria-label=\"Bold\"]')?.getAttribute('aria-pressed') === 'true'", { message: 'Bold pressed' });
  assert.equal(await app.execute("return document.activeElement?.classList.contains('ProseMirror')"), true, 'the editor keeps the focus');

  const state = await waitFor(async () => {
    const s = await control(`doc/${LAUNCH}`);
    return JSON.stringify(s.doc).includes('"bold"') ? s : null;
  }, { timeout: 30000, message: 'the bold mark at the server' });
  assert.equal(state.text, 'Make this bold');

  const log = await control('log');
  const { sessions } = await control(`doc/${LAUNCH}`);
  const writing = sessions.find((s) => (log.frames?.[s.id] ?? []).some((f) => f.dir === 'in' && f.frame.t === 'ops'));
  const { envelopes, problems } = checkEnvelopes(log.frames[writing.id], writing.key);
  assert.deepEqual(problems, []);
  const marked = envelopes.filter((e) => e.steps.some((s) => s.stepType === 'addMark' && s.mark?.type === 'bold'));
  assert.equal(marked.length, 1, 'one envelope carries the bold');
  assert.equal(marked[0].meta.src, 'toolbar');
  assert.ok(marked[0].sig, 'the envelope is signed');
  assert.ok(state.envelopes.some((e) => e.seq === marked[0].seq), 'the server accepted it');
});
