// Drives the real desktop program through WebKitWebDriver (W3C WebDriver
// over HTTP on a free loopback port), for desktop end-to-end tests.
//
//   import { startDesktop, Keys } from '../lib/desktop.mjs';
//   const app = await startDesktop({ env: { ... } });   // mirel --automation
//   await app.waitForPage();                  // the page's document is complete
//   await app.execute('return document.title');           // sync script, returns its value
//   await app.executeAsync('const done = arguments[arguments.length - 1]; ...');
//   await app.invoke('log_line', { line: 'x' });  // window.__MIREL__.core.invoke: {ok} or {err}
//   const el = await app.find('#root');       // element id (throws when absent); findAll(css)
//   await app.click(el); await app.sendKeys(el, 'text' + Keys.ENTER);
//   await app.pressKeys([Keys.CONTROL, 'a']); // a chord to the focused element
//   await app.waitFor(async () => cond, { timeout, message });   // polls until truthy
//   await app.waitForScript('return cond');  // the same, with a page script
//   await app.screenshot(path);               // PNG of the display (the maximised window)
//   await app.shot('name');                   // the same, as $MIREL_BUILD/screenshots/name.png
//   await app.clickWhenThere(css);            // finds and clicks, until the click is taken
//   app.readLog();                             // text of $TMPDIR/mirel-app.log
//   app.programPid();                          // the program's process id, once it runs
//   app.output();                              // what the driver and program wrote to stdout/stderr
//   await app.windowRect();                   // {x, y, width, height}
//   await app.close();                         // ends the session, the program and the driver
//
// Options of startDesktop: binary (default $MIREL_BUILD/mirel), args (default
// ["--automation"]), env (added to the program's environment), dataDir and
// configDir (XDG_DATA_HOME / XDG_CONFIG_HOME, to share them between sessions),
// keepDir. Every session gets its own TMPDIR (log file), and unless given its
// own XDG_DATA_HOME (web storage), XDG_CONFIG_HOME and cache, under app.dir.
// The program talks to this process's fake API (ensureFakeApi, passed as
// --api-origin), and the process has a display of its own (Xvfb and a window
// manager, started on first use), so desktop test files run side by side.
// A test file's shared set-up is useDesktop in hooks.mjs.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { until } from '../../lib/until.mjs';
import { ensureFakeApi } from './fake-api.mjs';

const execFileAsync = promisify(execFile);

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const DRIVER = process.env.MIREL_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

export const Keys = Object.freeze({
  BACKSPACE: '\uE003',
  TAB: '\uE004',
  ENTER: '\uE007',
  SHIFT: '\uE008',
  CONTROL: '\uE009',
  ALT: '\uE00A',
  ESCAPE: '\uE00C',
  END: '\uE010',
  HOME: '\uE011',
  LEFT: '\uE012',
  UP: '\uE013',
  RIGHT: '\uE014',
  DOWN: '\uE015',
  DELETE: '\uE017',
  F5: '\uE035',
  F12: '\uE03C',
});

export function buildDir() {
  const dir = process.env.MIREL_BUILD ?? 'build';
  return path.resolve(dir);
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export { until };

// until() with the options of the desktop tests.
export function waitFor(check, { timeout = 20000, interval = 100, message = 'condition' } = {}) {
  return until(check, message, { timeout, interval });
}

class WebDriverError extends Error {
  constructor(status, value) {
    super(`webdriver ${status}: ${value?.error ?? ''} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.code = value?.error;
  }
}

export class Desktop {
  constructor({ driver, port, dir, tmpdir, dataDir, keepDir, api, binary }) {
    this.driver = driver;
    this.binary = binary;
    // The fake API this session's program talks to.
    this.api = api;
    this.base = `http://127.0.0.1:${port}`;
    this.dir = dir;
    this.tmpdir = tmpdir;
    this.dataDir = dataDir;
    this.logPath = path.join(tmpdir, 'mirel-app.log');
    this.keepDir = keepDir;
    this.sessionId = null;
    this.out = '';
    driver.stdout.on('data', (d) => (this.out += d));
    driver.stderr.on('data', (d) => (this.out += d));
    this.exited = new Promise((resolve) => driver.once('exit', resolve));
  }

  async request(method, route, body) {
    const res = await fetch(this.base + route, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60000),
    });
    const text = await res.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      json = { value: { error: 'bad answer', message: text } };
    }
    if (!res.ok) throw new WebDriverError(res.status, json.value);
    return json.value;
  }

  session(method, route, body) {
    return this.request(method, `/session/${this.sessionId}${route}`, body);
  }

  execute(script, ...args) {
    return this.session('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, ...args) {
    return this.session('POST', '/execute/async', { script, args });
  }

  // Calls a shell command through the page's bridge: {ok: answer} or {err: text}.
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__MIREL__.core.invoke(cmd, args).then((ok) => done({ ok }), (err) => done({ err: String(err) }));`,
      cmd,
      args,
    );
  }

  async find(css) {
    const value = await this.session('POST', '/element', { using: 'css selector', value: css });
    return value[ELEMENT];
  }

  async findAll(css) {
    const value = await this.session('POST', '/elements', { using: 'css selector', value: css });
    return value.map((v) => v[ELEMENT]);
  }

  click(element) {
    return this.session('POST', `/element/${element}/click`, {});
  }

  sendKeys(element, text) {
    return this.session('POST', `/element/${element}/value`, { text });
  }

  // Presses the keys in order and releases them in reverse: a chord.
  async pressKeys(keys) {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] });
    await this.session('DELETE', '/actions');
  }

  title() {
    return this.session('GET', '/title');
  }

  url() {
    return this.session('GET', '/url');
  }

  windowRect() {
    return this.session('GET', '/window/rect');
  }

  waitFor(check, options) {
    return waitFor(check, options);
  }

  waitForScript(script, options = {}) {
    return waitFor(() => this.execute(script), { message: script, ...options });
  }

  waitForPage(options = {}) {
    return this.waitForScript("return document.readyState === 'complete' && !!window.__MIREL__", {
      message: 'the page to load',
      timeout: 60000,
      ...options,
    });
  }

  // The driver's own screenshot never answers for this GTK 3 view, so the
  // display is captured instead (the window is maximised over it).
  async screenshot(file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    await execFileAsync('import', ['-window', 'root', file], { timeout: 30000 });
    return file;
  }

  // The display as $MIREL_BUILD/screenshots/NAME.png.
  shot(name) {
    return this.screenshot(path.join(buildDir(), 'screenshots', `${name}.png`));
  }

  // Clicks the element once it is there and takes the click (a list still settling, say).
  clickWhenThere(css, { timeout = 30000, message = `a click on ${css}` } = {}) {
    return waitFor(async () => {
      await this.click(await this.find(css));
      return true;
    }, { timeout, message });
  }

  // The program itself (not its web processes), found by its own TMPDIR; null until it runs.
  programPid() {
    const binary = fs.realpathSync(this.binary);
    const marker = `TMPDIR=${this.tmpdir}\0`;
    for (const pid of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(pid)) continue;
      try {
        if (fs.realpathSync(`/proc/${pid}/exe`) !== binary) continue;
        if (fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(marker)) return Number(pid);
      } catch {
        // gone, or not ours
      }
    }
    return null;
  }

  readLog() {
    try {
      return fs.readFileSync(this.logPath, 'utf8');
    } catch {
      return '';
    }
  }

  output() {
    return this.out;
  }

  async close() {
    if (this.sessionId) {
      try {
        await this.request('DELETE', `/session/${this.sessionId}`);
      } catch {
        // the program may already be gone
      }
      this.sessionId = null;
    }
    if (this.driver.exitCode === null && this.driver.signalCode === null) this.driver.kill('SIGTERM');
    await Promise.race([this.exited, sleep(5000)]);
    if (this.driver.exitCode === null && this.driver.signalCode === null) this.driver.kill('SIGKILL');
    killStrays(this.tmpdir);
    if (!this.keepDir) fs.rmSync(this.dir, { recursive: true, force: true });
    await this.api?.close();
    this.api = null;
  }
}

// Programs of this session that outlived the driver (found by their TMPDIR).
function killStrays(tmpdir) {
  const marker = `TMPDIR=${tmpdir}\0`;
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid) || Number(pid) === process.pid) continue;
    try {
      const environ = fs.readFileSync(`/proc/${pid}/environ`, 'latin1') + '\0';
      if (environ.includes(marker)) process.kill(Number(pid), 'SIGKILL');
    } catch {
      // gone, or not ours
    }
  }
}

// This process's own X display with a window manager, once; stopped on exit.
let display = null;
async function ownDisplay() {
  display ??= (async () => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    const number = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(text.trim());
      });
      xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before naming its display`)));
      xvfb.once('error', reject);
    });
    xvfb.stdio[3].destroy();
    xvfb.unref();
    const name = `:${number}`;
    process.env.DISPLAY = name;
    let wm = null;
    let wmOutput = '';
    // Started again should it end early (a busy machine, a lost connection).
    const startManager = () => {
      wm = spawn('openbox', [], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, DISPLAY: name } });
      wm.stderr.on('data', (d) => (wmOutput += d));
      wm.stderr.unref?.();
      wm.unref();
    };
    startManager();
    process.once('exit', () => {
      wm?.kill();
      xvfb.kill();
    });
    // Windows mapped before the manager runs would not be maximised.
    await until(async () => {
      if (xvfb.exitCode !== null || xvfb.signalCode !== null) throw new Error(`Xvfb on ${name} ended`);
      if (wm.exitCode !== null || wm.signalCode !== null) startManager();
      const { stdout } = await execFileAsync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']);
      return stdout.includes('window id');
    }, `the window manager on ${name}`, { timeout: 60000 }).catch((e) => {
      throw new Error(`${e.message}\n${wmOutput}`);
    });
    return name;
  })();
  return display;
}

export async function startDesktop({
  binary = path.join(buildDir(), 'mirel'),
  args = ['--automation'],
  env = {},
  dataDir,
  configDir,
  keepDir = false,
} = {}) {
  if (!fs.existsSync(binary)) throw new Error(`no program at ${binary} (set MIREL_BUILD)`);
  await ownDisplay();
  const api = await ensureFakeApi();
  if (!args.includes('--api-origin')) args = [...args, '--api-origin', api.url];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-desktop-'));
  const tmpdir = path.join(dir, 'tmp');
  dataDir ??= path.join(dir, 'data');
  configDir ??= path.join(dir, 'config');
  fs.mkdirSync(tmpdir);
  fs.mkdirSync(dataDir, { recursive: true });
  fs.mkdirSync(configDir, { recursive: true });
  const port = await freePort();
  const driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    env: {
      ...process.env,
      TMPDIR: tmpdir,
      XDG_DATA_HOME: dataDir,
      XDG_CACHE_HOME: path.join(dir, 'cache'),
      XDG_CONFIG_HOME: configDir,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const app = new Desktop({ driver, port, dir, tmpdir, dataDir, keepDir, api, binary });
  try {
    await waitFor(async () => (await app.request('GET', '/status')).ready, { message: 'WebKitWebDriver' });
    const created = await app.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    app.sessionId = created.sessionId;
  } catch (e) {
    const out = app.output();
    await app.close();
    throw new Error(`${e.message}\n${out}`, { cause: e });
  }
  return app;
}

// Signs in through the shell's own api_call (the shell keeps the tokens), then
// reloads the page with the placeholder token so it boots signed in.
// xdotool with its arguments; a search that finds nothing reads as no output.
export async function xdotool(...args) {
  const run = execFileAsync('xdotool', args.map(String), { timeout: 15000 });
  return (await run.catch((e) => (e.code === 1 ? { stdout: '' } : Promise.reject(e)))).stdout.trim();
}

// The program's visible window, raised and given the X focus, so real keys reach the page.
export async function activateWindow(app) {
  const pid = await waitFor(() => app.programPid(), { message: 'the program' });
  const [window_] = await waitFor(async () => {
    const w = (await xdotool('search', '--onlyvisible', '--pid', pid)).split('\n').filter(Boolean);
    return w.length && w;
  }, { timeout: 30000, message: 'the window' });
  await xdotool('windowactivate', '--sync', window_);
  return window_;
}

// Where the page's origin lies on the screen: the pointer tells.
export async function pageOrigin(app) {
  await app.execute("window.__seen = null; document.addEventListener('mousemove', (e) => { window.__seen = [e.clientX, e.clientY]; });");
  await xdotool('mousemove', '--sync', 700, 500);
  await xdotool('mousemove', '--sync', 701, 501);
  const seen = await app.waitForScript('return window.__seen', { message: 'the pointer in the page' });
  return [701 - seen[0], 501 - seen[1]];
}

export async function signInThroughShell(app, email, password = 'demo-password-1') {
  const login = await app.invoke('api_call', { method: 'POST', path: '/auth/login', body: { email, password } });
  if (!login.ok) throw new Error(`sign-in failed: ${login.err}`);
  await app.execute("localStorage.setItem('mirel.token', 'desktop'); location.reload();");
  await app.waitForPage();
}
