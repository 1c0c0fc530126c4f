// A picture inserted through the real file chooser of the shell: GTK's dialog,
// which WebKitGTK opens for the page's file input, driven with real keys and
// clicks through xdotool; the keys typed after it go after it. Under WebDriver the engine answers file choosers
// itself, so a first session (under WebDriver) measures where the controls
// are, and a second one (the program alone, as a user starts it) is driven by
// the pointer and the keyboard only.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { buildDir, signInThroughShell, startDesktop, waitFor, xdotool } from '../lib/desktop.mjs';
import { ensureFakeApi } from '../lib/browser.mjs';
import { landscapePng } from '../../fake-api/png.mjs';

const run = promisify(execFile);
const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
const SUN = 'srgb(250,204,21)'; // the picture's sun, a colour the page itself never uses

let api;
let dir;
const control = (what, body) => api.control(what, body);

before(async () => {
  api = await ensureFakeApi();
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-chooser-'));
  fs.writeFileSync(path.join(dir, 'harbour.png'), landscapePng(480, 270));
});
after(async () => {
  await api?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Screen points of the controls, measured in a session under WebDriver.
async function measure() {
  await control('reset', {});
  const app = await startDesktop();
  const rect = (css) => app.execute(`const r = document.querySelector(${JSON.stringify(css)}).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
  try {
    await app.waitForPage();
    // where the page's origin lies on the screen: the pointer tells
    await app.execute("window.__seen = null; document.addEventListener('mousemove', (e) => { window.__seen = [e.clientX, e.clientY]; });");
    await xdotool('mousemove', '--sync', 700, 500);
    await xdotool('mousemove', '--sync', 701, 501);
    const seen = await app.waitForScript('return window.__seen', { message: 'the pointer in the page' });
    const origin = [701 - seen[0], 501 - seen[1]];
    const at = async (css) => (await rect(css)).map((v, i) => Math.round(v + origin[i]));
    await app.waitForScript("return !!document.querySelector('#email')", { timeout: 30000, message: 'the sign-in form' });
    const points = { email: await at('#email'), password: await at('#password') };
    await signInThroughShell(app, 'writer@demo.mirel.test');
    await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"] [data-testid=doc-title]')`, { timeout: 30000, message: 'the list' });
    points.row = await at(`tr[data-doc-id="${DOC}"] [data-testid=doc-title]`);
    await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid=doc-title]`));
    await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
    points.text = await at('.ProseMirror p');
    points.insert = await at('button[aria-label="Insert"]');
    await app.click(await app.find('button[aria-label="Insert"]'));
    await app.waitForScript("return !!document.querySelector('[role=menuitem]')", { message: 'the insert menu' });
    points.image = await at('[role=menuitem]');
    return points;
  } finally {
    await app.close();
  }
}

// The program as a user starts it, with a data folder of its own.
function startPlain() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-plain-'));
  const tmpdir = path.join(home, 'tmp');
  fs.mkdirSync(tmpdir);
  const child = spawn(path.join(buildDir(), 'mirel'), ['--api-origin', api.url], {
    env: { ...process.env, TMPDIR: tmpdir, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'), XDG_CACHE_HOME: path.join(home, 'cache'), WEBKIT_DISABLE_DMABUF_RENDERER: '1' },
    stdio: 'ignore',
  });
  const exited = new Promise((r) => child.once('exit', r));
  return {
    pid: child.pid,
    log: () => {
      try {
        return fs.readFileSync(path.join(tmpdir, 'mirel-app.log'), 'utf8');
      } catch {
        return '';
      }
    },
    async close() {
      child.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGKILL');
        await exited;
      }
      // the engine's own processes may still be writing their last files there
      fs.rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}

const windows = async (pid) => (await xdotool('search', '--onlyvisible', '--pid', pid)).split('\n').filter(Boolean);
// (no --sync: it waits for a move that never comes when the pointer is there already)
const click = async ([x, y]) => {
  await xdotool('mousemove', x, y);
  await xdotool('click', 1);
};
const typeText = (text) => xdotool('type', '--delay', 30, text);

function imagesOf(node, out = []) {
  if (node.type === 'image') out.push(node.attrs);
  for (const c of node.content ?? []) imagesOf(c, out);
  return out;
}

test('a picture chosen in the file chooser is uploaded into the document and drawn', async () => {
  const points = await measure();
  await control('reset', {});
  const app = startPlain();
  try {
    await waitFor(() => app.log().includes('boot: '), { timeout: 60000, message: 'the page to boot' });
    const [main] = await waitFor(() => windows(app.pid).then((w) => w.length && w), { timeout: 30000, message: 'the window' });
    await waitFor(async () => (await xdotool('getwindowgeometry', main)).includes('Position'), { message: 'the window placed' });
    await xdotool('windowactivate', '--sync', main);
    // the form may not be drawn yet when the page boots: fill it again until it is sent
    const signInSent = async () => (await control('log')).requests.some((r) => r.path === '/auth/login' && r.body?.email === 'writer@demo.mirel.test');
    await waitFor(async () => {
      for (const [point, text] of [[points.email, 'writer@demo.mirel.test'], [points.password, 'demo-password-1']]) {
        await click(point);
        await xdotool('key', 'ctrl+a');
        await typeText(text);
      }
      await xdotool('key', 'Return');
      // a drawn form sends at once; a Return that found none is not waited out for long
      return waitFor(signInSent, { timeout: 2000, message: 'the sign-in' }).catch(() => false);
    }, { timeout: 40000, interval: 500, message: 'the sign-in sent' });
    await waitFor(async () => (await control('log')).requests.some((r) => r.path.startsWith('/workspaces/') && r.path.endsWith('/documents')), { timeout: 30000, message: 'the list loaded' });
    // the list settles before the row is where it was measured
    await waitFor(async () => {
      await click(points.row);
      return (await control(`doc/${DOC}`)).sessions?.length > 0;
    }, { timeout: 30000, interval: 1000, message: 'the document opened' });
    // typed text reaching the server says the editor has the document and the focus
    await waitFor(async () => {
      await click(points.text);
      await typeText('x');
      return (await control(`doc/${DOC}`)).text.includes('x');
    }, { timeout: 30000, interval: 1500, message: 'an editable editor' });
    // every x typed so far is saved before the picture goes in, so the picture's step has an envelope of its own
    let saved = -1;
    await waitFor(async () => {
      const n = ((await control(`doc/${DOC}`)).text.match(/x/g) ?? []).length;
      const settled = n === saved;
      saved = n;
      return settled;
    }, { timeout: 15000, interval: 800, message: 'the typed text saved' });

    await click(points.insert);
    await waitFor(async () => {
      await click(points.image);
      return (await windows(app.pid)).find((w) => w !== main);
    }, { timeout: 20000, interval: 1500, message: 'the file chooser' });
    const dialog = (await windows(app.pid)).find((w) => w !== main);
    assert.match(await xdotool('getwindowname', dialog), /open|image|file|upload/i);
    await xdotool('windowactivate', '--sync', dialog);
    await xdotool('key', '--clearmodifiers', 'ctrl+l');
    await typeText(path.join(dir, 'harbour.png'));
    await run('import', ['-window', 'root', path.join(buildDir(), 'screenshots', 'desktop-file-chooser.png')], { timeout: 30000 });
    // the first Return may only take the completion the entry offers
    await waitFor(async () => {
      await xdotool('key', 'Return');
      return !(await windows(app.pid)).includes(dialog);
    }, { interval: 1500, message: 'the chooser to close' });

    const state = await waitFor(async () => {
      const s = await control(`doc/${DOC}`);
      return imagesOf(s.doc).length ? s : null;
    }, { timeout: 30000, message: 'the picture in the stored document' });
    assert.equal(imagesOf(state.doc)[0].alt, 'harbour.png');
    const upload = (await control('log')).requests.find((r) => r.method === 'POST' && r.path === `/docs/${DOC}/images`);
    assert.equal(upload.headers['x-mirel-client'], 'desktop');
    assert.equal(upload.body.data, fs.readFileSync(path.join(dir, 'harbour.png')).toString('base64'));
    assert.deepEqual([upload.body.width, upload.body.height], [480, 270]);
    // the envelope with the picture says it came from the toolbar (a Return that reached the
    // text after the chooser closed goes out in an envelope of its own)
    const withPicture = state.envelopes.filter((e) => JSON.stringify(e.steps).includes('"type":"image"'));
    assert.deepEqual(withPicture.map((e) => e.meta.src), ['toolbar']);

    // the caret stands after the picture: the keys typed next go after it and leave it be
    await typeText('next');
    const after = await waitFor(async () => {
      const s = await control(`doc/${DOC}`);
      return /\nnext$/.test(s.text) ? s : null;
    }, { timeout: 20000, message: 'the keys after the picture on the server' });
    assert.equal(imagesOf(after.doc).length, 1, 'the picture is still there');
    const blocks = after.doc.content.map((b) => b.type);
    assert.ok(blocks.indexOf('image') < blocks.lastIndexOf('paragraph'), `typed after the picture: ${blocks.join(', ')}`);

    // drawn: the picture's sun shows on the screen
    const shot = path.join(buildDir(), 'screenshots', 'desktop-image-chooser.png');
    fs.mkdirSync(path.dirname(shot), { recursive: true });
    await waitFor(async () => {
      await run('import', ['-window', 'root', shot], { timeout: 30000 });
      const { stdout } = await run('convert', [shot, '-format', '%c', 'histogram:info:-'], { maxBuffer: 64 * 1024 * 1024 });
      const line = stdout.split('\n').find((l) => l.includes(SUN));
      return line && Number(line.trim().split(':')[0]) > 500;
    }, { timeout: 20000, interval: 1000, message: 'the picture drawn' });
  } finally {
    await app.close();
  }
});
