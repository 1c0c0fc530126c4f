// Typing with the display's own keyboard while the socket is lost and the
// reconnect path mends it: an answer that never comes (the socket ends after
// 20 s) and a server gone for a few seconds. Every key typed meanwhile reaches
// the server as keyboard input, with key counts that add up, and nothing is
// offered on the bar. MIREL_FAULT_RUNS repeats each scenario.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../lib/desktop.mjs';
import { DOC, RUNS, TEXT, barEntries, checkRecord, control, editorText, focusInEditor, openEditable, serverDoc, typeKeys, useTypingDesktop } from '../lib/typing-faults.mjs';

let app;
useTypingDesktop((d) => ({ app } = d));

// Keys typed on through a fault that the reconnect path mends: all of them reach the server.
async function typeThrough(fault, i) {
  await openEditable();
  const typed = typeKeys(TEXT);
  await waitFor(async () => (await serverDoc()).text.length >= 6, { timeout: 20000, message: 'the first keys on the server' });
  await fault();
  await typed;
  await waitFor(async () => (await serverDoc()).text === TEXT, { timeout: 60000, message: `run ${i + 1}: every key on the server` }).catch(async (e) => {
    throw new Error(`${e.message}: server ${JSON.stringify((await serverDoc()).text)}, editor ${JSON.stringify(await editorText())}, bar ${JSON.stringify(await barEntries())}`);
  });
  await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { timeout: 20000, message: 'Saved' });
  assert.equal(await editorText(), TEXT);
  assert.equal(await focusInEditor(), true, `run ${i + 1}: the editor kept the focus`);
  assert.deepEqual(await barEntries(), [], 'nothing offered: the server holds it all');
  const state = await serverDoc();
  assert.ok(state.sessions.length >= 2, 'a new document session was opened');
  await checkRecord(state, TEXT.length);
}

test('an answer that never comes: the socket ends after 20 s and every key typed meanwhile reaches the server', async () => {
  for (let i = 0; i < RUNS; i++) await typeThrough(() => control('script', { action: 'drop_acks' }), i);
});

test('a server gone for a few seconds: every key typed meanwhile reaches the server', async () => {
  for (let i = 0; i < RUNS; i++) {
    await typeThrough(async () => {
      await control('script', { action: 'refuse_socket', times: 2 });
      await control('script', { action: 'drop_socket', docId: DOC });
    }, i);
  }
});

