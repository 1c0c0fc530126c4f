// Formatting from the toolbar in the real shell: the mark reaches the fake API
// as an addMark step in a signed envelope whose source is "toolbar".
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { signInThroughShell, startDesktop, waitFor } from '../lib/desktop.mjs';
import { ensureFakeApi } from '../lib/browser.mjs';
import { checkEnvelopes } from '../lib/sync-check.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
let api;
let app;

const control = (what, body) => api.control(what, body);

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

test('bold from the toolbar arrives as a signed addMark step from the toolbar', async (t) => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"]')`, { timeout: 30000, message: 'the document list' });
  // the list may still be settling when its row first appears
  await waitFor(async () => {
    try {
      await app.click(await app.find(`tr[data-doc-id="${DOC}"] td`));
      return true;
    } catch {
      return false;
    }
  }, { timeout: 30000, message: 'a click on the document row' });
  await app.waitForScript("return !!document.querySelector('.ProseMirror, [data-placeholder=\"EditorPage\"]')", { message: 'the editor page' });
  if (await app.execute("return !!document.querySelector('[data-placeholder=\"EditorPage\"]')")) {
    t.skip('the editor page is still the placeholder in web/app/screens.ts');
    return;
  }
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  const editor = await app.find('.ProseMirror');
  await app.click(editor);
  await app.sendKeys(editor, 'Make this bold');
  await waitFor(async () => (await control(`doc/${DOC}`)).text === 'Make this bold', { timeout: 30000, message: 'the typed text at the server' });
  await app.waitForScript("return !!document.querySelector('[data-save-status=\"synced\"]')", { message: 'Saved' });

  // selected without keys: keys pressed since the last envelope would make its source the keyboard
  await app.execute("document.querySelector('.ProseMirror').editor.commands.selectAll()");
  await app.click(await app.find('[role="toolbar"][aria-label="Formatting"] button[aria-label="Bold"]'));
  await app.waitForScript("return document.querySelector('button[aria-label=\"Bold\"]')?.getAttribute('aria-pressed') === 'true'", { message: 'Bold pressed' });
  assert.equal(await app.execute("return document.activeElement?.classList.contains('ProseMirror')"), true, 'the editor keeps the focus');

  const state = await waitFor(async () => {
    const s = await control(`doc/${DOC}`);
    return JSON.stringify(s.doc).includes('"bold"') ? s : null;
  }, { timeout: 30000, message: 'the bold mark at the server' });
  assert.equal(state.text, 'Make this bold');

  const log = await control('log');
  const { sessions } = await control(`doc/${DOC}`);
  const writing = sessions.find((s) => (log.frames?.[s.id] ?? []).some((f) => f.dir === 'in' && f.frame.t === 'ops'));
  const { envelopes, problems } = checkEnvelopes(log.frames[writing.id], writing.key);
  assert.deepEqual(problems, []);
  const marked = envelopes.filter((e) => e.steps.some((s) => s.stepType === 'addMark' && s.mark?.type === 'bold'));
  assert.equal(marked.length, 1, 'one envelope carries the bold');
  assert.equal(marked[0].meta.src, 'toolbar');
  assert.ok(marked[0].sig, 'the envelope is signed');
  assert.ok(state.envelopes.some((e) => e.seq === marked[0].seq), 'the server accepted it');
});
