// The editor page in Chromium against the fake API: read-only in the browser
// mode; with the desktop stub, typing goes out as signed envelopes and outside
// pastes are refused with their messages and flags.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditorPage } from '../lib/editor-page.mjs';
import { checkEnvelopes } from '../lib/sync-check.mjs';
import { until } from '../../lib/until.mjs';
import { useRig } from '../lib/hooks.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, empty
let rig;
useRig((r) => (rig = r));

const docState = async () => (await rig.api(`/__control/doc/${DOC}`)).body;

// A desktop page signed in as Wren, on the document (opened from the list:
// the desktop mode never reads a document from the address), in the text.
async function desktopEditor() {
  const app = await openEditorPage(rig, { doc: DOC });
  await app.page.click('.ProseMirror');
  return app;
}

test('the browser mode shows the document read-only and sends nothing', async () => {
  const token = await rig.signIn('writer@demo.mirel.test');
  const { page } = await rig.open(`/documents/${DOC}`, { token });
  await page.waitForSelector('.ProseMirror', { timeout: 30000 });
  await page.getByText('Writing happens in the desktop app.').waitFor();
  await page.getByText('View only').waitFor();
  assert.equal(await page.getAttribute('.ProseMirror', 'contenteditable'), 'false');
  await page.keyboard.type('nope');
  assert.equal((await docState()).text, '');
  assert.deepEqual((await docState()).envelopes, []);
});

test('typing goes out as signed envelopes, one unanswered at a time', async () => {
  const app = await desktopEditor();
  await app.page.keyboard.type('Hello', { delay: 20 });
  await until(async () => (await docState()).text === 'Hello', 'the server text');
  await app.page.getByText('Saved').waitFor();
  const { sessions } = await docState();
  const log = (await rig.api('/__control/log')).body;
  const session = sessions.find((s) => (log.frames[s.id] ?? []).some((f) => f.frame.t === 'ops'));
  const { envelopes, problems } = checkEnvelopes(log.frames[session.id], session.key);
  assert.deepEqual(problems, []);
  assert.ok(envelopes.length >= 1 && envelopes.length <= 5);
  assert.equal(envelopes.reduce((n, e) => n + e.steps.length, 0), 5);
  assert.equal(envelopes[0].meta.src, 'keyboard');
  assert.ok(envelopes[0].meta.keyCount >= 1);
});

test('outside pastes are refused: first the long message, then the short one, and the flags reach the server', async () => {
  const app = await desktopEditor();
  const paste = () =>
    app.page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'pasted from elsewhere');
      document.querySelector('.ProseMirror').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
  await paste();
  await app.page.getByText('Pasting is disabled here. You can still cut and move text you have written yourself.').waitFor();
  await paste();
  await app.page.getByText('Pasting is disabled in this document.').waitFor();
  assert.equal(await app.page.textContent('.ProseMirror'), '');
  await until(async () => (await docState()).integrity?.filter((f) => f.type === 'paste_blocked').length >= 2, 'the flags at the server', { timeout: 15000 });
});

test('cutting and pasting own text is an internal move with the hash of the moved text', async () => {
  const app = await desktopEditor();
  await app.page.keyboard.type('one two', { delay: 10 });
  await until(async () => (await docState()).text === 'one two', 'the typed text');
  await app.page.getByText('Saved').waitFor();
  await app.page.keyboard.press('Shift+Control+ArrowLeft');
  await app.page.keyboard.press('Control+x');
  await until(async () => (await docState()).text === 'one ', 'the cut');
  // The editor takes a caret at the very start within 200 ms of the editor gaining
  // focus for the browser's own reset on focus, and puts its caret back: this test's
  // keys come far faster than a writer's, so Home waits until that window has passed.
  await app.page.waitForTimeout(250);
  await app.page.keyboard.press('Home');
  await app.page.keyboard.press('Control+v');
  await until(async () => (await docState()).text === 'twoone ', 'the paste');
  const moves = (await docState()).envelopes.filter((e) => e.meta?.src === 'internal_move');
  const withSource = moves.find((e) => e.meta.moveSrc);
  assert.ok(withSource, 'an envelope with a move source');
  assert.equal(withSource.meta.moveSrc.atVersion, 0);
  assert.equal(withSource.meta.moveSrc.contentHash, '3fc4ccfe745870e2c0d99f71f30ff0656c8dedd41cc1d7d3d376b0dbe685e2f3');
});

test('a refused change shows its message, leaves the editor and is offered in the bar', async () => {
  const app = await desktopEditor();
  await rig.api('/__control/script', { method: 'POST', body: { action: 'reject_ops', reason: 'rate' } });
  await app.page.keyboard.type('x');
  await app.page.getByText('That was more text than the server accepts in one stretch, so it was not saved. Give it a moment and carry on.').waitFor();
  await app.page.locator('[data-banner="unsent"]').waitFor();
  assert.equal(await app.page.locator('[data-unsent-item] em').textContent(), 'x');
  assert.equal((await app.page.locator('.ProseMirror').textContent()).trim(), '');
  // the page rebuilt on the document the server confirmed: nothing to fetch
  assert.equal((await rig.requests(`/docs/${DOC}/snapshot`)).length, 0);
});
