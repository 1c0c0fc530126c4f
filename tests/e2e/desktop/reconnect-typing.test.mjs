// Steady typing with the display's own keyboard while the server closes the
// socket: every key pressed reaches the server, recorded as keyboard input with
// key counts that add up to the keys pressed, and the editor keeps the focus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';
import { checkEnvelopes } from '../lib/sync-check.mjs';

const run = promisify(execFile);
const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
// lower case and spaces only: every character is one key press, none needs Shift
const TEXT = 'steady typing through a dropped socket keeps every key pressed here';

let api;
let app;
useDesktop((d) => ({ api, app } = d));
const control = (what, body) => api.control(what, body);

test('keys typed while the socket is closed all reach the server as keyboard input', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  // the list may still be drawing its rows again: click once the row takes it
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'the document in the list' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.click(await app.find('.ProseMirror'));
  await app.waitForScript("return document.activeElement?.classList.contains('ProseMirror')", { message: 'the focus in the editor' });

  const pid = await waitFor(() => app.programPid(), { message: 'the program process' });
  const [window] = (await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)])).stdout.trim().split('\n');
  await run('xdotool', ['windowactivate', '--sync', window]).catch(() => {});

  // about 10 keys a second, as a writer types; the socket is closed a second in
  const typing = spawn('xdotool', ['type', '--delay', '100', '--clearmodifiers', TEXT], { stdio: 'ignore' });
  const typed = new Promise((resolve, reject) => {
    typing.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xdotool exited with ${code}`))));
    typing.on('error', reject);
  });
  await waitFor(async () => (await control(`doc/${DOC}`)).text.length >= 8, { timeout: 20000, message: 'the first words on the server' });
  const first = (await control(`doc/${DOC}`)).sessions.find((s) => s.connected);
  assert.ok((await control('script', { action: 'close_socket', docId: DOC })).results[0].closed >= 1);
  await typed;

  await waitFor(async () => (await control(`doc/${DOC}`)).text === TEXT, { timeout: 40000, message: 'every key on the server' });
  const state = await control(`doc/${DOC}`);
  const sessions = state.sessions.filter((s) => s.id !== first.id);
  assert.ok(sessions.length >= 1, 'a new document session was opened');

  const applied = state.envelopes.filter((e) => e.steps.length);
  assert.deepEqual([...new Set(applied.map((e) => e.meta.src))], ['keyboard']);
  assert.equal(applied.reduce((n, e) => n + e.meta.keyCount, 0), TEXT.length, 'the key counts add up to the keys pressed');

  const log = await control('log');
  for (const s of state.sessions) {
    const { problems } = checkEnvelopes(log.frames?.[s.id] ?? [], s.key);
    assert.deepEqual(problems, [], `session ${s.id}`);
  }
  assert.equal(await app.execute("return document.querySelector('.ProseMirror').textContent"), TEXT);
  assert.equal(await app.execute("return document.activeElement?.classList.contains('ProseMirror')"), true, 'the editor kept the focus');
  await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { message: 'Saved' });
  assert.equal(await app.execute("return document.querySelectorAll('[data-unsent-item]').length"), 0);
  await app.shot('reconnect-typing');
});
