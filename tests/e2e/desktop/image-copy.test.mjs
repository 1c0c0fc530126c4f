// Copying a picture in the real shell, clicked with the real pointer: the web
// view takes the clipboard write only within the click, and afterwards the X
// clipboard offers the picture as image/png.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const DOC = '30000000-0000-4000-8000-000000000001'; // #1, Wren's, with a picture
const run = promisify(execFile);
let app;
useDesktop((d) => ({ app } = d));

const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 15000 })).stdout.trim();
// The clipboard's content as the given type, as bytes.
const clipboard = async (type) =>
  (await run('xclip', ['-selection', 'clipboard', '-t', type, '-o'], { encoding: 'buffer', timeout: 15000, maxBuffer: 64 << 20 })).stdout;

test('"Copy" under a picture puts a PNG on the X clipboard', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'the document in the list' });
  await app.waitForScript("return document.querySelector('.np-figure img.np-image')?.src.startsWith('data:image/png') && document.querySelector('.np-figure img.np-image').complete", {
    timeout: 30000,
    message: 'the picture drawn',
  });
  const natural = await app.execute("const i = document.querySelector('.np-figure img.np-image'); return [i.naturalWidth, i.naturalHeight];");

  const pid = await waitFor(() => app.programPid(), { message: 'the program process' });
  const [window] = (await xdotool('search', '--onlyvisible', '--pid', pid)).split('\n');
  await xdotool('windowactivate', '--sync', window).catch(() => {});
  // where the page's origin lies on the screen: the pointer tells
  await app.execute("window.__seen = null; document.addEventListener('mousemove', (e) => { window.__seen = [e.clientX, e.clientY]; });");
  await xdotool('mousemove', '--sync', 700, 500);
  await xdotool('mousemove', '--sync', 701, 501);
  const seen = await app.waitForScript('return window.__seen', { message: 'the pointer in the page' });
  const origin = [701 - seen[0], 501 - seen[1]];
  const clickOn = async (script, message) => {
    const [x, y] = await app.waitForScript(`const el = ${script}; if (!el) return null; const r = el.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`, { message });
    await xdotool('mousemove', Math.round(x + origin[0]), Math.round(y + origin[1]));
    await xdotool('click', 1);
  };

  await clickOn("document.querySelector('.np-figure img.np-image')", 'the picture');
  const copy = "Array.from(document.querySelectorAll('[data-image-toolbar] button')).find((b) => b.textContent.trim() === 'Copy')";
  await clickOn(copy, 'the image toolbar');
  const toast = await app.waitForScript("return document.querySelector('[data-toast]')?.textContent", { timeout: 20000, message: 'the copy toast' });
  assert.match(toast, /Image copied\./);

  const targets = (await clipboard('TARGETS')).toString('latin1').split('\n');
  assert.ok(targets.includes('image/png'), targets.join(', '));
  const png = await clipboard('image/png');
  assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], natural, 'the picture at its own size');
  await app.shot('desktop-image-copied');
});
