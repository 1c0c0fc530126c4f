// The real program under the display: page, bridge, policy, confinement,
// log and window, driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildDir, startDesktop } from '../lib/desktop.mjs';

const POLICY =
  "default-src 'self'; connect-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; script-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; " +
  "form-action 'none'";

// A loopback server that records what reaches it.
async function listen() {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { 'access-control-allow-origin': '*', 'content-type': 'text/plain' });
    res.end('reached');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { hits, port: server.address().port, close: () => new Promise((r) => server.close(r)) };
}

describe('desktop shell', () => {
  let app;
  let server;

  before(async () => {
    server = await listen();
    app = await startDesktop();
    await app.waitForPage();
  });

  after(async () => {
    await app?.close();
    await server?.close();
  });

  test('shows the embedded page at the app origin', async () => {
    assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
    assert.equal(await app.title(), 'Mirel');
    assert.equal(await app.execute('return window.isSecureContext'), true);
    // The page's own script and stylesheet came through the asset protocol.
    const loaded = await app.execute(`return {
      script: [...document.scripts].some((s) => /\\/assets\\/main-[^/]+\\.js$/.test(s.src)),
      sheets: [...document.styleSheets].filter((s) => s.cssRules.length > 0).length,
    }`);
    assert.ok(loaded.script, 'the page script is loaded');
    assert.ok(loaded.sheets >= 1, 'the stylesheet is applied');
  });

  test('serves known asset keys and refuses unknown ones', async () => {
    // XHR to its own origin is what connect-src 'none' forbids, so read the
    // status through an element load instead.
    const status = await app.executeAsync(`const done = arguments[0];
      const img = new Image();
      img.onload = () => done('loaded');
      img.onerror = () => done('error');
      img.src = '/no-such-file.png';`);
    assert.equal(status, 'error');
    const favicon = await app.executeAsync(`const done = arguments[0];
      const img = new Image();
      img.onload = () => done([img.naturalWidth > 0, 'loaded']);
      img.onerror = () => done([false, 'error']);
      img.src = '/favicon.svg';`);
    assert.deepEqual(favicon, [true, 'loaded']);
  });

  test('serves its one script as a script, and no script it does not hold', async () => {
    const scripts = fs.readdirSync(path.join(buildDir(), 'web', 'assets')).filter((f) => f.endsWith('.js'));
    assert.equal(scripts.length, 1, `one script: ${scripts.join(', ')}`);
    // a module script is taken only with a script's type, from an origin the policy allows
    const imported = await app.executeAsync(`const [name, done] = arguments;
      const load = (key) => import(key).then(() => 'loaded', (e) => e.name);
      Promise.all([
        load('/assets/' + name),
        load('/assets/EditorPage-nothere.js'), load('/assets/' + name.toUpperCase()), load('/assets/' + name + '/'),
        load('/favicon.svg'),
      ]).then(done);`, scripts[0]);
    assert.deepEqual(imported, ['loaded', 'TypeError', 'TypeError', 'TypeError', 'TypeError']);
  });

  test('the bridge is frozen and rejects unknown commands with the text itself', async () => {
    const shape = await app.execute(`const b = window.__MIREL__;
      const d = Object.getOwnPropertyDescriptor(window, '__MIREL__');
      return {
        invoke: typeof b.core.invoke, listen: typeof b.event.listen,
        frozen: [Object.isFrozen(b), Object.isFrozen(b.core), Object.isFrozen(b.event)],
        writable: d.writable, configurable: d.configurable,
      };`);
    assert.deepEqual(shape, {
      invoke: 'function',
      listen: 'function',
      frozen: [true, true, true],
      writable: false,
      configurable: false,
    });
    // Replacing the command function fails, and the global cannot be swapped.
    const tampered = await app.execute(`'use strict';
      const out = [];
      try { window.__MIREL__.core.invoke = () => 1; out.push('replaced'); } catch (e) { out.push(e.name); }
      try { window.__MIREL__ = {}; out.push('swapped'); } catch (e) { out.push(e.name); }
      return out;`);
    assert.deepEqual(tampered, ['TypeError', 'TypeError']);

    const rejection = await app.executeAsync(`const done = arguments[0];
      window.__MIREL__.core.invoke('nope', {}).then(
        () => done({ resolved: true }),
        (e) => done({ type: typeof e, isError: e instanceof Error, text: String(e) }));`);
    assert.deepEqual(rejection, { type: 'string', isError: false, text: 'command nope not found' });
  });

  test('a forged message without the bridge is refused', async () => {
    const answer = await app.executeAsync(`const done = arguments[0];
      window.webkit.messageHandlers.mirel.postMessage(JSON.stringify({ n: 'guess', k: 'invoke', c: 'log_line', a: { line: 'forged' } }))
        .then(() => done('answered'), (e) => done(e.message));`);
    assert.equal(answer, 'command refused: not from the app\'s page');
    assert.doesNotMatch(app.readLog(), /forged/);
  });

  test('listening for an app event resolves to an unlisten function', async () => {
    const result = await app.executeAsync(`const done = arguments[0];
      window.__MIREL__.event.listen('sync:message', () => {}).then(
        (unlisten) => { const t = typeof unlisten; unlisten(); done(t); },
        (e) => done('rejected: ' + e));`);
    assert.equal(result, 'function');
  });

  test('the page cannot reach a loopback server itself', async () => {
    const result = await app.executeAsync(
      `const [port, done] = arguments;
      const violations = [];
      let policy = null;
      document.addEventListener('securitypolicyviolation', (e) => {
        violations.push(e.violatedDirective);
        policy = e.originalPolicy;
      });
      fetch('http://127.0.0.1:' + port + '/from-page').then(
        () => done({ fetched: true, violations, policy }),
        (e) => setTimeout(() => done({ fetched: false, error: e.name, violations, policy }), 0));`,
      server.port,
    );
    assert.equal(result.fetched, false);
    assert.equal(result.error, 'TypeError');
    assert.ok(result.violations.some((d) => d.startsWith('connect-src')), JSON.stringify(result.violations));
    // The page's policy is exactly the built-in one, sent with the page.
    assert.equal(result.policy, POLICY);
    assert.deepEqual(server.hits, []);
  });

  test('navigating to another origin is refused', async () => {
    await app.execute(`window.__stayed = 'yes'; location.href = arguments[0];`, `http://127.0.0.1:${server.port}/away`);
    await app.waitFor(() => app.output().includes('[mirel] refused to navigate away from the app'), {
      message: 'the navigation to be refused',
    });
    assert.equal(await app.execute('return window.__stayed'), 'yes');
    assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
    assert.deepEqual(server.hits, []);
  });

  test('the log file starts with the start line', () => {
    const first = app.readLog().split('\n')[0];
    assert.match(first, /^\d+ --- mirel started \(v0\.1\.0, built (\d+|unknown), debug=(true|false)\) ---$/);
  });

  test('the window opens maximised', async () => {
    const rect = await app.windowRect();
    const screen = await app.execute('return { width: screen.availWidth, height: screen.availHeight }');
    assert.ok(rect.width >= screen.width - 2, `width ${rect.width} of ${screen.width}`);
    assert.ok(rect.height > 900, `height ${rect.height}`);
    await app.shot('desktop-smoke');
  });
});
