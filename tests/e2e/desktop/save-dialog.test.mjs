// The real save dialog: save_export from the page opens GTK's file chooser as
// a new window of the program, answered with real keys (xdotool), as a user
// would: Escape cancels it, which answers null and writes nothing; a place
// typed into it is written and answered. It opens in the user's documents
// folder (their XDG user-dirs), later where they last saved an export, with
// the suggested name, and one is open at a time.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const run = promisify(execFile);

async function xdotool(...args) {
  try {
    return (await run('xdotool', args, { timeout: 15000 })).stdout.trim();
  } catch (e) {
    // "search" exits with 1 when nothing matches
    if (e.code === 1 && args[0] === 'search') return '';
    throw e;
  }
}

const visibleWindows = async (pid) => (await xdotool('search', '--onlyvisible', '--pid', String(pid))).split('\n').filter(Boolean);

let app;
let dir;
let documents;
// The documents folder as the desktop names it for this user.
const userDirs = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-userdirs-'));
useDesktop((d) => ({ app } = d), {
  prepare: () => {
    documents = path.join(userDirs, 'My Documents');
    fs.mkdirSync(documents);
    const configDir = path.join(userDirs, 'config');
    fs.mkdirSync(configDir);
    fs.writeFileSync(path.join(configDir, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documents}"\n`);
    return { configDir };
  },
});
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-save-'));
});
after(() => {
  for (const d of [dir, userDirs]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

// Starts an export without waiting; its answer lands in window.__saved.
function startExport(filename, text) {
  return app.execute(
    `window.__saved = undefined;
    window.__MIREL__.core.invoke('save_export', { filename: arguments[0], data: arguments[1] })
      .then((ok) => { window.__saved = { ok }; }, (err) => { window.__saved = { err }; });`,
    filename,
    Buffer.from(text).toString('base64'),
  );
}

async function saveDialog() {
  const id = await waitFor(async () => (await xdotool('search', '--onlyvisible', '--name', '^Save As$')).split('\n').filter(Boolean)[0], {
    timeout: 30000,
    message: 'the save dialog',
  });
  await run('xdotool', ['windowactivate', '--sync', id]).catch(() => {});
  return id;
}

test('save_export opens the save dialog for the window, and cancelling it answers null', async () => {
  const pid = await waitFor(() => app.programPid(), { message: 'the program process' });
  const main = await waitFor(async () => (await visibleWindows(pid)).length > 0 && visibleWindows(pid), {
    message: 'the main window',
  });

  const answer = app.invoke('save_export', { filename: 'Dialog check.docx', data: 'SGVsbG8=' });
  const dialog = await waitFor(async () => (await visibleWindows(pid)).find((w) => !main.includes(w)), {
    timeout: 30000,
    message: 'the save dialog to open',
  });
  await app.shot('save-dialog');
  await xdotool('windowactivate', '--sync', dialog);
  await xdotool('key', '--clearmodifiers', 'Escape');

  assert.deepEqual(await answer, { ok: null });
  await waitFor(async () => !(await visibleWindows(pid)).includes(dialog), { message: 'the dialog to close' });
  assert.doesNotMatch(app.readLog(), /\[export\]/);
  const cwd = fs.readlinkSync(`/proc/${pid}/cwd`);
  for (const place of [cwd, app.dir, app.tmpdir, app.dataDir]) {
    assert.equal(fs.existsSync(path.join(place, 'Dialog check.docx')), false, place);
  }
});

test('the dialog opens in the documents folder with the suggested name, and one is open at a time', async () => {
  await startExport('Notes/../Minutes 3.docx', 'minutes');
  await saveDialog();
  // A second export meanwhile is refused, and the first dialog stays.
  assert.deepEqual(await app.invoke('save_export', { filename: 'Other.docx', data: 'SGVsbG8=' }), {
    err: 'could not show the save dialog: another save dialog is open',
  });
  await app.shot('save-dialog-documents');
  // Return takes the suggested name in the folder the dialog opened in.
  await run('xdotool', ['key', 'Return']);
  const target = path.join(documents, 'Minutes 3.docx');
  assert.deepEqual(await app.waitForScript('return window.__saved', { timeout: 30000, message: 'the answer' }), { ok: target });
  assert.equal(fs.readFileSync(target, 'utf8'), 'minutes');
  assert.equal(fs.existsSync(path.join(documents, 'Other.docx')), false);
});

test('the chosen place is written and answered, and the next dialog opens there', async () => {
  const target = path.join(dir, 'chosen.docx');
  await startExport('Quarterly report.docx', 'exported bytes');
  await saveDialog();
  // The name field holds the suggested name; a whole path replaces it.
  await run('xdotool', ['key', 'ctrl+a']);
  await run('xdotool', ['type', '--delay', '10', target]);
  await run('xdotool', ['key', 'Return']);
  assert.deepEqual(await app.waitForScript('return window.__saved', { timeout: 30000, message: 'the answer' }), { ok: target });
  assert.equal(fs.readFileSync(target, 'utf8'), 'exported bytes');

  await startExport('Next.docx', 'next');
  await saveDialog();
  await run('xdotool', ['key', 'Return']);
  const next = path.join(dir, 'Next.docx');
  assert.deepEqual(await app.waitForScript('return window.__saved', { timeout: 30000, message: 'the answer' }), { ok: next });
  assert.equal(fs.readFileSync(next, 'utf8'), 'next');
});
