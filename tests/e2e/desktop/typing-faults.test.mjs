// Typing with the display's own keyboard through the faults a writer meets: a
// refused envelope (the editor takes the confirmed document in place), editing
// taken by the writer's other window while text is unsent, a sign-in that ends
// after an earlier refusal, and keys typed straight after a document is opened
// (a socket lost while typing: typing-lost-socket.test.mjs). Every key pressed
// either reaches the server as keyboard input, with key counts that add up, or is
// offered on the bar with its own reason; nothing is offered that the server
// holds. MIREL_FAULT_RUNS repeats each scenario (a race that shows once in a
// dozen tries is what these are for).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import {
  DOC,
  RUNS,
  TEXT,
  activate,
  assertCovers,
  barEntries,
  checkRecord,
  control,
  dismissAll,
  editorText,
  focusInEditor,
  openEditable,
  serverDoc,
  signIn,
  toEmptiedList,
  typeKeys,
  useTypingDesktop,
} from '../lib/typing-faults.mjs';

let api;
let app;
useTypingDesktop((d) => ({ api, app } = d));

test('a refusal while typing: the editor takes the confirmed text in place and no key is lost', async () => {
  for (let i = 0; i < RUNS; i++) {
    await openEditable();
    const typed = typeKeys(TEXT);
    await waitFor(async () => (await serverDoc()).text.length >= 6, { timeout: 20000, message: 'the first keys on the server' });
    await control('script', { action: 'reject_ops', reason: 'burst' });
    await typed;
    await waitFor(async () => (await barEntries()).length === 1, { timeout: 20000, message: 'the refused text offered' });
    await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { timeout: 20000, message: 'Saved' });
    const state = await serverDoc();
    const offered = await barEntries();
    assert.equal(offered[0].reason, 'The server refused this, so it was not saved.');
    assertCovers(TEXT, state.text, offered.map((o) => o.text));
    assert.equal(await editorText(), state.text, `run ${i + 1}: the editor holds what the server holds`);
    assert.equal(await focusInEditor(), true, `run ${i + 1}: the editor kept the focus`);
    await checkRecord(state, state.text.length);
    if (i === 0) await app.shot('typing-faults-refusal');
    await dismissAll();
  }
});

// The writer's other window: a document session of its own on the same account.
async function otherWindow() {
  const login = await fetch(`${api.url}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-mirel-client': 'desktop' },
    body: JSON.stringify({ email: 'writer@demo.mirel.test', password: 'demo-password-1' }),
  }).then((r) => r.json());
  const opened = await fetch(`${api.url}/docs/${DOC}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-mirel-client': 'desktop', authorization: `Bearer ${login.accessToken}` },
    body: '{}',
  }).then((r) => r.json());
  const ws = new WebSocket(`${api.url.replace(/^http/, 'ws')}/sync?session=${encodeURIComponent(opened.sessionId)}`);
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return { claim: () => ws.send(JSON.stringify({ t: 'claim' })), close: () => ws.close() };
}

test('editing taken by the writer\'s other window while text is unsent: said to be unsaved, and saved by Move editing here', async () => {
  for (let i = 0; i < RUNS; i++) {
    await openEditable();
    // the first envelope's answer is held: what is typed after it waits in the editor
    await control('script', { action: 'delay_acks', ms: 8000 });
    await typeKeys(TEXT, 40);
    // the other window takes editing once every key has reached this one
    await waitFor(async () => (await editorText()) === TEXT, { message: 'every key in the editor' });
    const other = await otherWindow();
    try {
      other.claim();
      await app.waitForScript("return !!document.querySelector('[data-unsaved-here]')", { timeout: 20000, message: 'the text said to be unsaved' });
      assert.equal(await app.execute("return document.querySelector('[data-save-status]')?.dataset.saveStatus"), 'unsaved');
      assert.equal(await app.execute("return document.querySelector('.ProseMirror').getAttribute('contenteditable')"), 'false');
      assert.equal(await editorText(), TEXT, 'the text stays in this window');
      assert.equal((await barEntries()).length, 0, 'no bar for a move to the writer\'s other window');
      if (i === 0) await app.shot('typing-faults-moved');
      await app.click(await app.find('[data-banner="elsewhere"] button'));
      await waitFor(async () => (await serverDoc()).text === TEXT, { timeout: 30000, message: 'every key on the server' });
      await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { timeout: 20000, message: 'Saved' });
      await checkRecord(await serverDoc(), TEXT.length);
    } finally {
      other.close();
    }
  }
});

test('a sign-in that ends after an earlier refusal: each text on the bar once, with its own reason, and none the server holds', async () => {
  const first = 'then this one quick';
  const second = ' line goes on through';
  for (let i = 0; i < RUNS; i++) {
    await openEditable();
    await control('script', { action: 'reject_ops', reason: 'rate' });
    await typeKeys(first);
    await waitFor(async () => (await barEntries()).length === 1, { timeout: 20000, message: 'the refused text offered' });
    // the next answer never comes in time: its envelope is applied, its answer lost with the socket
    await control('script', { action: 'delay_acks', ms: 60000 });
    await typeKeys(second);
    await control('script', { action: 'expire_token', email: 'writer@demo.mirel.test' });
    await control('script', { action: 'expire_refresh', email: 'writer@demo.mirel.test' });
    await control('script', { action: 'close_socket', docId: DOC });
    await app.waitForScript("return document.documentElement.dataset.screen === 'SignInScreen'", { timeout: 30000, message: 'the sign-in screen' });
    await signInThroughShell(app, 'writer@demo.mirel.test');
    await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'the document in the list' });
    await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
    const state = await serverDoc();
    const offered = await barEntries();
    if (i === 0) await app.shot('typing-faults-signin');
    assert.equal(offered[0]?.reason, 'The server refused this, so it was not saved.', JSON.stringify(offered));
    assert.ok(offered.slice(1).every((o) => o.reason === 'This did not save before your sign-in ended.'), JSON.stringify(offered));
    assertCovers(first + second, state.text, offered.map((o) => o.text));
    await dismissAll();
    await fetch(`${api.url}/__control/script`, { method: 'DELETE' });
  }
});

test('keys typed straight after a document is opened from the list go into its text', async () => {
  await signIn();
  for (let i = 0; i < RUNS; i++) {
    await toEmptiedList();
    await activate();
    await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`));
    await typeKeys(TEXT, 60);
    await waitFor(async () => (await serverDoc()).text === TEXT, { timeout: 30000, message: `run ${i + 1}: every key on the server` }).catch(async (e) => {
      const seen = await app.execute("return { screen: document.documentElement.dataset.screen, active: document.activeElement?.outerHTML.slice(0, 120), editor: document.querySelector('.ProseMirror')?.textContent }");
      await app.shot('typing-faults-open-failed');
      throw new Error(`${e.message}: server ${JSON.stringify((await serverDoc()).text)}, page ${JSON.stringify(seen)}`);
    });
    assert.equal(await focusInEditor(), true, `run ${i + 1}: the editor took the focus`);
    assert.equal(await editorText(), TEXT);
    await checkRecord(await serverDoc(), TEXT.length);
  }
  await app.shot('typing-faults-open');
});
