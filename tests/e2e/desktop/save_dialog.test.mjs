// The native save dialog of save_export, answered with real keys: the place
// typed into it is written and answered (save-dialog.test.mjs cancels it).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { startDesktop, waitFor } from '../lib/desktop.mjs';

const run = promisify(execFile);

// The dialog's window, once it is on screen.
async function dialogWindow() {
  return waitFor(
    async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save As$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n').filter(Boolean)[0];
    },
    { timeout: 30000, message: 'the save dialog' },
  );
}

describe('save dialog', () => {
  let app;
  let dir;

  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-save-'));
    app = await startDesktop();
    await app.waitForPage();
  });

  after(async () => {
    await app?.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  // Starts save_export in the page without waiting; the answer lands in window.__saved.
  const startSave = (filename, data) =>
    app.execute(
      `window.__saved = undefined;
      window.__MIREL__.core.invoke('save_export', { filename: arguments[0], data: arguments[1] })
        .then((ok) => { window.__saved = { ok }; }, (err) => { window.__saved = { err }; });`,
      filename,
      data,
    );
  const answer = () => app.waitForScript('return window.__saved', { timeout: 30000, message: 'the answer' });

  test('the chosen place is written and answered', async () => {
    const target = path.join(dir, 'chosen.docx');
    await startSave('Quarterly report.docx', Buffer.from('exported bytes').toString('base64'));
    const id = await dialogWindow();
    await run('xdotool', ['windowactivate', '--sync', id]).catch(() => {});
    // The name field holds the suggested name; a whole path replaces it.
    await run('xdotool', ['key', 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '10', target]);
    await run('xdotool', ['key', 'Return']);
    assert.deepEqual(await answer(), { ok: target });
    assert.equal(fs.readFileSync(target, 'utf8'), 'exported bytes');
  });
});
