// The real save dialog: save_export from the page opens GTK's file chooser as
// a new window of the program, answered with real keys (xdotool), as a user
// would: Escape cancels it, which answers null and writes nothing; a place
// typed into it is written and answered.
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
useDesktop((d) => ({ app } = d));
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-save-'));
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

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

test('the chosen place is written and answered', async () => {
  const target = path.join(dir, 'chosen.docx');
  // Started without waiting; the answer lands in window.__saved.
  await app.execute(
    `window.__saved = undefined;
    window.__MIREL__.core.invoke('save_export', { filename: arguments[0], data: arguments[1] })
      .then((ok) => { window.__saved = { ok }; }, (err) => { window.__saved = { err }; });`,
    'Quarterly report.docx',
    Buffer.from('exported bytes').toString('base64'),
  );
  const id = await waitFor(async () => (await xdotool('search', '--onlyvisible', '--name', '^Save As$')).split('\n').filter(Boolean)[0], {
    timeout: 30000,
    message: 'the save dialog',
  });
  await run('xdotool', ['windowactivate', '--sync', id]).catch(() => {});
  // The name field holds the suggested name; a whole path replaces it.
  await run('xdotool', ['key', 'ctrl+a']);
  await run('xdotool', ['type', '--delay', '10', target]);
  await run('xdotool', ['key', 'Return']);
  assert.deepEqual(await app.waitForScript('return window.__saved', { timeout: 30000, message: 'the answer' }), { ok: target });
  assert.equal(fs.readFileSync(target, 'utf8'), 'exported bytes');
});
