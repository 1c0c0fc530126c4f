// The window's own behaviour with real input: browser keys swallowed,
// web links handed to the system browser, the view kept on the app, and
// web storage kept between runs.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { startDesktop, waitFor } from '../lib/desktop.mjs';

const run = promisify(execFile);

const hasRenderNode = () => fs.existsSync('/dev/dri') && fs.readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));

// A default browser for http(s) that only writes down what it was given.
function fakeBrowser(root) {
  const dataDir = path.join(root, 'data');
  const configDir = path.join(root, 'config');
  const opened = path.join(root, 'opened.txt');
  const script = path.join(root, 'browser.sh');
  fs.mkdirSync(path.join(dataDir, 'applications'), { recursive: true });
  fs.mkdirSync(configDir, { recursive: true });
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  fs.writeFileSync(
    path.join(dataDir, 'applications', 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n',
  );
  fs.writeFileSync(
    path.join(configDir, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n',
  );
  return { dataDir, configDir, opened: () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '') };
}

// Whether a text is in the web view's stored local storage under the data folder.
function storedOnDisk(dataDir, text) {
  const dir = path.join(dataDir, 'app.mirel.desktop', 'webview', 'localstorage');
  const wanted = Buffer.from(text, 'utf16le');
  if (!fs.existsSync(dir)) return false;
  return fs.readdirSync(dir).some((name) => fs.readFileSync(path.join(dir, name)).includes(wanted));
}

describe('main window', () => {
  let root;
  let browser;
  let app;
  let server;
  const hits = [];

  before(async () => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-window-'));
    browser = fakeBrowser(root);
    server = http.createServer((req, res) => {
      hits.push(req.url);
      res.end('reached');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    app = await startDesktop({ dataDir: browser.dataDir, configDir: browser.configDir });
    await app.waitForPage();
  });

  after(async () => {
    await app?.close();
    await new Promise((r) => server?.close(r));
    fs.rmSync(root, { recursive: true, force: true });
  });

  test("browser shortcuts never reach the page; editing keys do", async () => {
    await app.execute(`const input = document.createElement('input');
      input.id = 'keys';
      document.body.prepend(input);
      window.__keys = [];
      addEventListener('keydown', (e) => {
        if (!['Control', 'Shift', 'Alt'].includes(e.key))
          window.__keys.push((e.ctrlKey ? 'ctrl+' : '') + (e.shiftKey ? 'shift+' : '') + (e.altKey ? 'alt+' : '') + e.key.toLowerCase());
      }, true);`);
    await app.click(await app.find('#keys'));
    // Make sure the display's keyboard goes to this window (a window manager runs in tests).
    await run('xdotool', ['search', '--onlyvisible', '--name', '^Mirel$', 'windowactivate']).catch(() => {});
    // Real key events through the display, as a user's keyboard sends them.
    const presses = ['ctrl+r', 'F5', 'ctrl+plus', 'ctrl+minus', 'ctrl+0', 'ctrl+f', 'ctrl+p', 'alt+Left',
      'ctrl+shift+i', 'F12', 'ctrl+a', 'ctrl+b', 'ctrl+i', 'ctrl+u', 'ctrl+z', 'ctrl+y', 'Left', 'shift+Right', 'x'];
    await run('xdotool', ['key', '--delay', '30', ...presses]);
    await app.waitForScript("return window.__keys.includes('x')", { message: 'the last key' });
    assert.deepEqual(await app.execute('return window.__keys'), [
      'ctrl+a', 'ctrl+b', 'ctrl+i', 'ctrl+u', 'ctrl+z', 'ctrl+y', 'arrowleft', 'shift+arrowright', 'x',
    ]);
    assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
  });

  test('Ctrl with the wheel does not zoom or reach the page; plain scrolling does', async () => {
    await app.execute(`window.__wheels = [];
      addEventListener('wheel', (e) => window.__wheels.push(e.ctrlKey ? 'ctrl' : 'plain'), { capture: true, passive: true });`);
    await run('xdotool', ['mousemove', '600', '500']);
    await run('xdotool', ['keydown', 'ctrl', 'click', '4', 'click', '4', 'keyup', 'ctrl']);
    await run('xdotool', ['click', '5']);
    await app.waitForScript('return window.__wheels.length >= 1', { message: 'the plain scroll' });
    assert.deepEqual(await app.execute('return window.__wheels'), ['plain']);
    assert.equal(await app.execute('return window.devicePixelRatio'), 1);
  });

  test('a web link the user opens goes to the system browser, not the view', async () => {
    const base = `http://127.0.0.1:${server.address().port}`;
    await app.execute(`for (const [id, href, target] of arguments[0]) {
        const a = document.createElement('a');
        a.id = id; a.href = href; a.textContent = id;
        if (target) { a.target = target; a.rel = 'noopener noreferrer'; }
        a.style.display = 'block';
        document.body.prepend(a);
      }`, [['same-window', `${base}/same`, ''], ['new-window', `${base}/new?q=1`, '_blank']]);
    await app.click(await app.find('#new-window'));
    await waitFor(() => browser.opened().includes(`${base}/new?q=1`), { message: 'the browser to get the link' });
    await app.click(await app.find('#same-window'));
    await waitFor(() => browser.opened().includes(`${base}/same`), { message: 'the browser to get the link' });
    assert.equal(browser.opened(), `${base}/new?q=1\n${base}/same\n`);
    assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
    assert.deepEqual(hits, []);
  });

  test('scripts cannot take the view elsewhere or open windows', async () => {
    const refused = () => app.output().split('[mirel] refused to navigate away from the app').length - 1;
    const targets = [
      `http://127.0.0.1:${server.address().port}/script`,
      'https://example.invalid/',
      'mirel://other/index.html',
    ];
    for (const target of targets) {
      const before = refused();
      await app.execute('window.__here = true; location.href = arguments[0];', target);
      await waitFor(() => refused() > before, { message: `refusing ${target}` });
      assert.equal(await app.execute('return window.__here'), true, target);
    }
    const before = refused();
    const opened = await app.execute(`return window.open(arguments[0]) === null`, `http://127.0.0.1:${server.address().port}/popup`);
    assert.equal(opened, true);
    assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
    assert.ok(refused() >= before);
    assert.deepEqual(hits, []);
    assert.equal(browser.opened().includes('/script') || browser.opened().includes('/popup'), false);
  });

  // Painting without compositing, overlay scrollbars redraw the window for as long as
  // the pointer rests over a scrollable area; classic ones take room beside the content.
  test('without a GPU the view shows classic scrollbars, not overlay ones', { skip: hasRenderNode() && 'a GPU render node is here' }, async () => {
    const room = await app.execute(`const d = document.createElement('div');
      d.style.cssText = 'position:fixed;top:0;left:0;width:200px;height:100px;overflow-y:scroll';
      d.innerHTML = '<div style="height:400px"></div>';
      document.body.append(d);
      const room = d.offsetWidth - d.clientWidth;
      d.remove();
      return room;`);
    assert.ok(room > 0, `the scrollbar took ${room} px`);
  });

  test('web storage is kept for the next run', async () => {
    await app.execute("localStorage.setItem('mirel.recentColors', '[\"#94da1b\"]')");
    // The web view writes its storage a moment later (UTF-16 text); quitting
    // sooner is another question than whether the next run reads it back.
    await waitFor(() => storedOnDisk(browser.dataDir, '#94da1b'), { message: 'the value in the stored web storage' });
    await app.close();
    app = await startDesktop({ dataDir: browser.dataDir, configDir: browser.configDir });
    await app.waitForPage();
    assert.equal(await app.execute("return localStorage.getItem('mirel.recentColors')"), '["#94da1b"]');
  });
});
