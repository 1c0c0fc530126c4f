// Controls waiting for their request in the real shell with real X keys
// (xdotool): WebKit drops the focus of a button that becomes disabled, so a
// busy one must keep it, read as disabled and refuse a second press. A row moved
// to the bin stays in view while the list reloads, then hands its focus to the
// next row's same control, where the next key acts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { activateWindow, signInThroughShell, waitFor, xdotool } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';


const NEWSROOM = '20000000-0000-4000-8000-000000000001';
const docId = (n) => `30000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
const SPRING = docId(1);
const BUDGET = docId(2); // in review, Eddie Editor's to review
// long enough to look at the page while the answer waits
const HELD_MS = 4000;

let api;
let app;
useDesktop((d) => ({ api, app } = d));

const focused = () =>
  app.execute(
    `const e = document.activeElement;
     if (!e || e === document.body) return { name: 'body' };
     return {
       name: e.getAttribute('aria-label') || e.textContent.trim().slice(0, 40),
       busy: e.getAttribute('aria-disabled'),
       disabled: e.disabled === true,
       row: e.closest('tr[data-doc-id]')?.dataset.docId ?? null,
       inDialog: !!e.closest('[role=dialog]'),
     };`,
  );
const focusIs = (check, message) => waitFor(async () => check(await focused()), { timeout: 10000, message });
const sent = async (method, path) => (await api.control('log')).requests.filter((r) => r.method === method && r.path === path).length;
const hold = (method, path, times = 1) => api.control('script', { method, path, delayMs: HELD_MS, times });

test('a busy button keeps the focus and refuses a second press; a binned row hands its focus to the next row', async () => {
  await activateWindow(app);
  await signInThroughShell(app, 'editor@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${SPRING}"]')`, { timeout: 30000, message: 'the document list' });

  // Move to the bin from the row, by keys
  await app.execute(`document.querySelector('tr[data-doc-id="${SPRING}"] button[aria-label="Move to the bin"]').focus();`);
  await xdotool('key', 'Return');
  await app.waitForScript("return !!document.querySelector('[data-testid=move-to-bin]')", { timeout: 10000, message: 'the bin dialog' });
  await waitFor(async () => {
    const f = await focused();
    if (f.inDialog && f.name === 'Move to the bin') return true;
    await xdotool('key', 'Tab');
    return false;
  }, { timeout: 10000, message: "the dialog's Move to the bin focused by Tab" });

  await hold('DELETE', `/documents/${SPRING}`);
  // the list's reload after it, and any poll that comes first
  await hold('GET', `/workspaces/${NEWSROOM}/documents`, 4);
  await xdotool('key', 'Return');
  await focusIs((f) => f.inDialog && f.name === 'Move to the bin' && f.busy === 'true', 'the pressed button still focused, waiting');
  const waiting = await focused();
  assert.equal(waiting.disabled, false, 'kept focusable, not disabled');
  await app.shot('desktop-busy-button-focused');
  await xdotool('key', 'Return');

  await app.waitForScript("return !document.querySelector('[data-testid=move-to-bin]')", { timeout: 15000, message: 'the dialog closed once the move was made' });
  // the rows stay while the list reloads, the focus on the row that opened the dialog
  await app.waitForScript("return !!document.querySelector('[data-testid=list-reloading]')", { timeout: 10000, message: 'the quiet reload' });
  assert.equal(await app.execute("return document.querySelectorAll('[data-testid=list-loading]').length"), 0, 'no placeholders over the rows');
  const during = await focused();
  assert.deepEqual([during.row, during.name], [SPRING, 'Move to the bin'], JSON.stringify(during));
  await app.shot('desktop-list-reloading');

  await app.waitForScript(`return !document.querySelector('tr[data-doc-id="${SPRING}"]')`, { timeout: 20000, message: 'the binned row gone' });
  const after = await focused();
  console.log('focus after the row left:', JSON.stringify(after));
  assert.equal(after.name, 'Move to the bin', JSON.stringify(after));
  assert.ok(after.row && after.row !== SPRING, `on the next row, not ${after.row}`);
  assert.equal(await sent('DELETE', `/documents/${SPRING}`), 1, 'the second Return did nothing');

  // the next key acts there: its own bin dialog, and Escape gives the focus back to it
  const title = await app.execute(`return document.querySelector('tr[data-doc-id="${after.row}"] [data-testid=doc-title]').textContent`);
  await xdotool('key', 'Return');
  await app.waitForScript(`return document.querySelector('[data-testid=move-to-bin]')?.textContent.includes(${JSON.stringify(title)})`, { timeout: 10000, message: `the bin dialog of "${title}"` });
  await xdotool('key', 'Escape');
  await app.waitForScript("return !document.querySelector('[data-testid=move-to-bin]')", { timeout: 10000, message: 'the dialog closed by Escape' });
  await focusIs((f) => f.row === after.row && f.name === 'Move to the bin', 'the focus back on the row that opened it');

  // a workflow move: the pressed button keeps the focus while the move is under way
  await app.clickWhenThere(`tr[data-doc-id="${BUDGET}"] td`, { message: 'a click on the document row' });
  await app.waitForScript("return !!document.querySelector('[data-testid=workflow-bar][data-case=review]')", { timeout: 30000, message: 'the review bar' });
  await hold('POST', `/documents/${BUDGET}/transition`);
  await app.execute("Array.from(document.querySelectorAll('[data-testid=workflow-bar] button')).find((b) => b.textContent.trim() === 'Approve').focus();");
  await xdotool('key', 'Return');
  await focusIs((f) => f.name === 'Approve' && f.busy === 'true' && !f.disabled, 'Approve still focused while its move runs');
  await xdotool('key', 'space');
  await xdotool('key', 'Return');
  await app.waitForScript("return document.querySelector('[data-testid=workflow-bar]')?.dataset.case !== 'review'", { timeout: 15000, message: 'the move made' });
  assert.equal(await sent('POST', `/documents/${BUDGET}/transition`), 1, 'the presses while it ran did nothing');
  const moved = await focused();
  console.log('focus after the move:', JSON.stringify(moved));
  assert.notEqual(moved.name, 'body');
});
