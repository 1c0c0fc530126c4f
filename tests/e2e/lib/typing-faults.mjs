// What the desktop typing-fault files share: one session signed in as Wren on
// document #10, real keys through xdotool, the bar of unsent texts, and the checks
// that every key pressed is on the server as keyboard input or offered on the bar.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { signInThroughShell, waitFor } from './desktop.mjs';
import { useDesktop } from './hooks.mjs';
import { checkEnvelopes } from './sync-check.mjs';

const run = promisify(execFile);
export const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
export const RUNS = Math.max(1, Number(process.env.MIREL_FAULT_RUNS) || 1);
// lower case and spaces only: every character is one key press, none needs Shift
export const TEXT = 'then this one quick line goes on through the fault without a key lost';

let api;
let app;
// useDesktop, with this module's helpers on the same session.
export function useTypingDesktop(use) {
  useDesktop((d) => {
    ({ api, app } = d);
    use(d);
  });
}
// signed in once, by whichever test runs first
let signedIn = null;
export const signIn = () => (signedIn ??= signInThroughShell(app, 'writer@demo.mirel.test'));
export const control = (what, body) => api.control(what, body);
export const serverDoc = () => control(`doc/${DOC}`);

let window_;
export async function activate() {
  if (!window_) {
    const pid = await waitFor(() => app.programPid(), { message: 'the program process' });
    [window_] = (await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)])).stdout.trim().split('\n');
  }
  await run('xdotool', ['windowactivate', '--sync', window_]).catch(() => {});
}

// Real keys, about as fast as a writer types; resolves when the last is pressed.
export function typeKeys(text, delay = 80) {
  const typing = spawn('xdotool', ['type', '--delay', String(delay), '--clearmodifiers', text], { stdio: 'ignore' });
  return new Promise((resolve, reject) => {
    typing.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xdotool exited with ${code}`))));
    typing.on('error', reject);
  });
}

export const editorText = () => app.execute("return document.querySelector('.ProseMirror')?.textContent ?? null");
export const focusInEditor = () => app.execute("return document.activeElement?.classList.contains('ProseMirror') ?? false");
export const barEntries = () =>
  app.execute(`return [...document.querySelectorAll('[data-unsent-item]')].map((el) => ({
    reason: el.querySelector('.font-medium')?.textContent ?? '', text: el.querySelector('em')?.textContent ?? '' }))`);

// Every text on the bar dismissed, so that the next run starts with none kept.
export async function dismissAll() {
  while ((await barEntries()).length) await app.click(await app.find('[data-unsent-item] button:last-child'));
}

// The document emptied, the page reloaded onto the list (the shell stays signed in).
export async function toEmptiedList() {
  await control(`doc/${DOC}`, { text: '' });
  await app.execute('location.reload();');
  await app.waitForPage();
  await control('log/clear', {});
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"] [data-testid="doc-title"]')`, { timeout: 30000, message: 'the document list' });
}

export async function openEditable() {
  await signIn();
  await toEmptiedList();
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'the document in the list' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.waitForScript("return document.activeElement?.classList.contains('ProseMirror')", { message: 'the focus in the editor' });
  // a run that failed may have left texts, kept and offered again
  await dismissAll();
  await activate();
}

// Every accepted envelope verifies, says keyboard and the key counts add up to the keys on the server.
export async function checkRecord(state, keys) {
  const applied = state.envelopes.filter((e) => e.steps.length);
  assert.deepEqual([...new Set(applied.map((e) => e.meta.src))], ['keyboard']);
  assert.equal(applied.reduce((n, e) => n + e.meta.keyCount, 0), keys, 'the key counts add up to the keys that arrived');
  const log = await control('log');
  for (const s of state.sessions) {
    const { problems } = checkEnvelopes(log.frames?.[s.id] ?? [], s.key);
    assert.deepEqual(problems, [], `session ${s.id}`);
  }
}

// The typed text is the server's text with each offered text put back where it was
// typed, in order: so no key is lost and nothing the server holds is offered again.
// (An offered text is trimmed: the spaces at its ends may be either side's.)
export function assertCovers(typed, serverText, offered) {
  const squeeze = (x) => x.replace(/ +/g, ' ').trim();
  const want = squeeze(serverText);
  const fits = (rest, from, i) => {
    if (i === offered.length) return squeeze(rest) === want;
    for (let at = rest.indexOf(offered[i], from); at >= 0; at = rest.indexOf(offered[i], at + 1)) {
      if (fits(rest.slice(0, at) + rest.slice(at + offered[i].length), at, i + 1)) return true;
    }
    return false;
  };
  assert.ok(fits(typed, 0, 0), `server ${JSON.stringify(serverText)} with ${JSON.stringify(offered)} put back is not ${JSON.stringify(typed)}`);
}
