// Keys pressed on the real keyboard (xdotool) in the shell: Ctrl+K in the text
// opens the link dialog, and the due-date calendar is used from the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
const run = promisify(execFile);
let api;
let app;
useDesktop((d) => ({ api, app } = d), {
  async prepare(fake) {
    await fake.control(`doc/${DOC}`, { doc: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Read the harbour report' }] }] } });
  },
});

const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 15000 })).stdout.trim();
const key = (...names) => xdotool('key', '--clearmodifiers', '--delay', 60, ...names);
const focused = () => app.execute('const a = document.activeElement; return a ? { day: a.dataset.day ?? null, label: a.getAttribute("aria-label"), id: a.id } : null;');

async function activateWindow() {
  const pid = await waitFor(() => app.programPid(), { message: 'the program process' });
  const [window] = (await xdotool('search', '--onlyvisible', '--pid', pid)).split('\n');
  await xdotool('windowactivate', '--sync', window).catch(() => {});
}

test('Ctrl+K in the text opens the link dialog, and its address becomes the link', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'the document in the list' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.click(await app.find('.ProseMirror'));
  await activateWindow();
  // the last word selected, with the keyboard
  await key('ctrl+End', 'ctrl+shift+Left');
  await app.waitForScript("return getSelection().toString() === 'report'", { message: 'the last word selected' });
  await key('ctrl+k');
  await app.waitForScript("return document.querySelector('#np-link-address')?.closest('[role=dialog]')?.textContent.includes('Insert link')", { message: 'the link dialog' });
  assert.equal(await app.execute("return document.activeElement?.id"), 'np-link-address', 'the address field has the focus');
  await xdotool('type', '--delay', 40, 'example.com/report');
  await key('Return');
  await app.waitForScript("return !document.querySelector('#np-link-address')", { message: 'the dialog closed' });
  await waitFor(async () => JSON.stringify((await api.control(`doc/${DOC}`)).doc).includes('https://example.com/report'), { timeout: 20000, message: 'the link at the server' });
  const link = await app.execute("const a = document.querySelector('.ProseMirror a'); return a && [a.textContent, a.getAttribute('href')];");
  assert.deepEqual(link, ['report', 'https://example.com/report']);
  assert.equal(await app.execute("return document.activeElement?.classList.contains('ProseMirror')"), true, 'the text has the focus again');

  // on the link, Ctrl+K edits it; Escape leaves it as it was
  await key('Left');
  await key('ctrl+k');
  await app.waitForScript("return document.querySelector('#np-link-address')?.value === 'https://example.com/report'", { message: 'the dialog for the link' });
  await key('Escape');
  await app.waitForScript("return !document.querySelector('#np-link-address')", { message: 'the dialog closed by Escape' });
  await app.waitForScript("return document.activeElement?.classList.contains('ProseMirror')", { message: 'the text focused again' });
  await app.shot('desktop-ctrl-k');
});

test('the due-date calendar from the keyboard: Tab into it, arrows, Enter, Escape', async () => {
  await signInThroughShell(app, 'editor@demo.mirel.test');
  const newDocument = "Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === 'New document')";
  await app.waitForScript(`return !!${newDocument}`, { timeout: 30000, message: 'the New document button' });
  await app.execute(`${newDocument}.click()`);
  await app.waitForScript("return !!document.querySelector('[data-testid=document-dialog] #dueAt')", { timeout: 20000, message: 'the document dialog' });
  await activateWindow();
  await app.click(await app.find('#dueAt'));
  await app.waitForScript("return !!document.querySelector('[role=grid]')", { message: 'the calendar' });
  const cursor = await app.execute("return document.querySelector('[role=grid] [tabindex=\"0\"]').dataset.day");
  assert.equal(await app.execute("return document.querySelectorAll('[role=grid] [tabindex=\"0\"]').length"), 1, 'one day is a Tab stop');
  assert.equal((await focused()).id, 'dueAt', 'the calendar opens without taking the focus');

  await key('Tab');
  await app.waitForScript(`return document.activeElement?.dataset.day === ${JSON.stringify(cursor)}`, { message: 'the cursor day focused' });
  assert.ok(await app.execute("return !!document.querySelector('[role=grid]')"), 'the calendar stays open');
  await key('Right', 'Down');
  const next = new Date(Date.parse(`${cursor}T00:00:00Z`) + 8 * 86_400_000).toISOString().slice(0, 10);
  await app.waitForScript(`return document.activeElement?.dataset.day === ${JSON.stringify(next)}`, { message: 'the cursor moved by the arrows' });
  await app.shot('desktop-date-picker');
  await key('Return');
  await app.waitForScript("return !document.querySelector('[role=grid]')", { message: 'the calendar closed' });
  const [y, m, d] = next.split('-').map(Number);
  const shown = `${d} ${['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][m - 1]} ${y}`;
  assert.equal(await app.execute("return document.querySelector('#dueAt').textContent.trim()"), shown);
  await waitFor(async () => (await focused())?.id === 'dueAt', { message: 'the focus back on the picker' });

  // Enter opens it again; Escape closes only the calendar and gives the focus back
  await key('Return');
  await app.waitForScript("return !!document.querySelector('[role=grid]')", { message: 'the calendar again' });
  await key('Tab');
  await app.waitForScript(`return document.activeElement?.dataset.day === ${JSON.stringify(next)}`, { message: 'the chosen day focused' });
  await key('Escape');
  await app.waitForScript("return !document.querySelector('[role=grid]')", { message: 'the calendar closed by Escape' });
  await waitFor(async () => (await focused())?.id === 'dueAt', { message: 'the focus back on the picker after Escape' });
  assert.ok(await app.execute("return !!document.querySelector('[data-testid=document-dialog]')"), 'the dialog stays open');
});
