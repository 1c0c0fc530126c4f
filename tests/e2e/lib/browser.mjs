// Browser end-to-end rig: the built page served on loopback, opened in
// Debian's Chromium through playwright-core, against the fake account API.
//
//   import { startBrowser, screenshot } from '../lib/browser.mjs';
//   const rig = await startBrowser();            // static server + Chromium + this process's fake API
//   const { page } = await rig.open('/');        // browser mode (optionally { token, initScript })
//   await page.locator('html[data-screen="SignInScreen"]').waitFor({ state: 'attached' });
//   const app = await rig.open('/', { desktop: true });   // stub window.__MIREL__
//   await rig.open('/', { desktop: { accessToken, sockets: true }, token: 'desktop' });   // a shell signed in before the page loads
//   app.calls                                    // [{cmd, args}] the page invoked
//   await app.emit('sync:message', payload);     // an app event into the page
//   await rig.closePages(); await rig.reset();    // between tests
//   await rig.api('/__control/log/clear', { method: 'POST' });
//   await screenshot(page, 'boot-browser');      // $MIREL_BUILD/screenshots/boot-browser.png
//   await rig.close();
//
// The desktop stub is the shell stand-in of shell-stub.mjs (socket commands
// off unless addSocketCommands turns them on). A test file's shared set-up is
// useRig in hooks.mjs.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { ensureFakeApi, fakeApiControl } from './fake-api.mjs';
import { ShellStub, installShellStub } from './shell-stub.mjs';
import { until } from '../../lib/until.mjs';

export const CHROMIUM = process.env.MIREL_CHROMIUM ?? '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function buildDir() {
  return path.resolve(process.env.MIREL_BUILD ?? 'build');
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.png': 'image/png',
};

// Serves the built front end; addresses without a file get index.html, as the
// web application's own host does.
export async function serveWeb(webDir = path.join(buildDir(), 'web')) {
  if (!fs.existsSync(path.join(webDir, 'index.html'))) throw new Error(`no built page in ${webDir}`);
  const root = path.resolve(webDir);
  const server = http.createServer((req, res) => {
    const { pathname } = new URL(req.url, 'http://x');
    let file = path.resolve(root, '.' + decodeURIComponent(pathname));
    if (!file.startsWith(root + path.sep)) file = path.join(root, 'index.html');
    if (!fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      if (pathname.startsWith('/assets/')) {
        res.writeHead(404).end();
        return;
      }
      file = path.join(root, 'index.html');
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return { url, close: () => new Promise((resolve) => server.close(resolve)) };
}

export { ensureFakeApi, fakeApiControl };

export async function startBrowser({ webDir } = {}) {
  const api = await ensureFakeApi();
  const web = await serveWeb(webDir);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  const contexts = [];

  async function open(address = '/', { desktop = false, token, initScript, viewport = { width: 1280, height: 800 } } = {}) {
    const context = await browser.newContext({ viewport });
    contexts.push(context);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    // The page talks to this rig's fake, wherever the build pointed it.
    await page.addInitScript((origin) => {
      window.__MIREL_API_ORIGIN__ = origin;
    }, api.url);
    let shell;
    // `desktop` may carry the stub's options: a shell signed in from the start, its sockets on.
    if (desktop) shell = await installShellStub(page, new ShellStub(api.url, desktop === true ? {} : desktop));
    if (token) {
      await page.addInitScript((t) => {
        if (!sessionStorage.getItem('__seeded')) {
          localStorage.setItem('mirel.token', t);
          sessionStorage.setItem('__seeded', '1');
        }
      }, token);
    }
    if (initScript) await page.addInitScript(initScript);
    await page.goto(web.url + address);
    return {
      page,
      context,
      errors,
      shell,
      get calls() {
        return shell ? shell.calls : [];
      },
      emit: (event, payload) => page.evaluate(([e, p]) => window.__mirelEmit(e, p), [event, payload]),
    };
  }

  // A request to the fake API (control endpoints included); the JSON answer.
  async function apiFetch(p, { method = 'GET', body, headers = {} } = {}) {
    const res = await fetch(api.url + p, {
      method,
      headers: { 'content-type': 'application/json', ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : {} };
  }

  async function signIn(email, password = 'demo-password-1') {
    const { status, body } = await apiFetch('/auth/login', { method: 'POST', body: { email, password } });
    if (status !== 200) throw new Error(`sign-in of ${email} answered ${status}`);
    return body.accessToken;
  }

  return {
    webUrl: web.url,
    apiUrl: api.url,
    browser,
    open,
    api: apiFetch,
    signIn,
    requests: async (prefix) => (await apiFetch(`/__control/log${prefix ? `?path=${encodeURIComponent(prefix)}` : ''}`)).body.requests,
    reset: () => apiFetch('/__control/reset', { method: 'POST' }),
    // Closes every page opened so far, so none of them keeps polling into the next test.
    async closePages() {
      for (const c of contexts.splice(0)) await c.close().catch(() => {});
    },
    async close() {
      for (const c of contexts) await c.close().catch(() => {});
      await browser.close().catch(() => {});
      await web.close();
      await api.close();
    },
  };
}

export async function screenshot(page, name) {
  const dir = path.join(buildDir(), 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

export { until };

// A browser-mode page signed in as one of the demo accounts, the sidebar drawn.
export async function openSignedIn(rig, email, options = {}) {
  const token = await rig.signIn(email);
  const opened = await rig.open('/', { token, ...options });
  await opened.page.getByTestId('sidebar').waitFor();
  return opened;
}

// Resolves after the page has drawn twice: what an answer already in changes is on screen.
export const nextFrames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Resolves once no animation on the page is running (before a screenshot).
export const animationsDone = (page) => page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));

// Resolves once a timer of `ms` set in the page now has fired and the page has
// drawn after it: any timer of that length or shorter that the page started
// before has run. For checking that something did not follow an event.
export const pageTimerPassed = (page, ms) =>
  page.evaluate((wait) => new Promise((r) => setTimeout(() => requestAnimationFrame(() => r()), wait)), ms);

// A number constant of the front end, read from its source, so a wait tied to
// it cannot drift from it: webConstant('editor/lint/checker.ts', 'lintDebounceMs').
export function webConstant(file, name) {
  const source = fs.readFileSync(new URL(`../../../web/${file}`, import.meta.url), 'utf8');
  const m = new RegExp(`export const ${name} = ([\\d_]+);`).exec(source);
  if (!m) throw new Error(`no number constant ${name} in web/${file}`);
  return Number(m[1].replaceAll('_', ''));
}
