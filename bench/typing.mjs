// Typing benchmarks in Chromium against the fake account API: keystroke to the
// `ops` frame at the server, the typing record's cost per key event, and
// sustained typing with delayed acknowledgements.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { startFakeApi } from '../tests/fake-api/server.mjs';
import { installStubBridge } from './stub-bridge.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const quick = process.env.BENCH_QUICK === '1';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const DOC_EMPTY = '30000000-0000-4000-8000-00000000000a';
const DOC_LARGE = '30000000-0000-4000-8000-000000000001';

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function waitFor(check, timeout = 30000, what = 'condition') {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(2);
  }
}

async function bundle(apiUrl) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-bench-'));
  await build({
    entryPoints: [path.join(root, 'bench/typing-page.tsx')],
    bundle: true,
    outfile: path.join(dir, 'page.js'),
    format: 'esm',
    jsx: 'automatic',
    alias: { '@': path.join(root, 'web') },
    define: {
      __MIREL_API_ORIGIN__: JSON.stringify(apiUrl),
      __MIREL_WEB_ORIGIN__: JSON.stringify('https://mirel.app'),
      'process.env.NODE_ENV': '"production"',
    },
    minify: true,
    logLevel: 'error',
  });
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><meta charset="utf-8"><div id="root"></div><script type="module" src="page.js"></script>');
  return dir;
}

function serve(dir) {
  const server = http.createServer((req, res) => {
    const file = path.join(dir, new URL(req.url, 'http://x').pathname === '/' ? 'index.html' : path.basename(req.url.split('?')[0]));
    if (!fs.existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, { 'content-type': file.endsWith('.js') ? 'text/javascript' : 'text/html' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function login(apiUrl) {
  const res = await fetch(`${apiUrl}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-mirel-client': 'desktop' },
    body: JSON.stringify({ email: 'writer@demo.mirel.test', password: 'demo-password-1' }),
  });
  return (await res.json()).accessToken;
}

const control = (api, route, body) =>
  fetch(`${api.url}/__control/${route}`, body === undefined ? {} : { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

function framesOfDoc(api, docId) {
  const out = [];
  for (const [sessionId, frames] of Object.entries(api.store.log.frames ?? {})) {
    const s = api.store.sessions.get(sessionId);
    if (s && s.docId === docId) out.push(...frames);
  }
  return out.sort((a, b) => a.at - b.at);
}

async function openEditor(browser, api, pageUrl, docId, token) {
  const page = await browser.newPage();
  await installStubBridge(page, { apiUrl: api.url, token });
  await page.goto(`${pageUrl}/#${docId}`);
  await page.waitForSelector('[data-editable="true"]', { timeout: 60000 });
  await page.click('.ProseMirror');
  await page.keyboard.press('Control+End');
  return page;
}

async function latency(browser, api, pageUrl, token, docId, label, count) {
  const page = await openEditor(browser, api, pageUrl, docId, token);
  const samples = [];
  for (let i = 0; i < count; i++) {
    await waitFor(() => page.$('[data-save-status="synced"]'), 30000, 'Saved');
    const before = framesOfDoc(api, docId).filter((f) => f.dir === 'in' && f.frame.t === 'ops').length;
    const t0 = Date.now();
    await page.keyboard.press('a');
    const frame = await waitFor(() => framesOfDoc(api, docId).filter((f) => f.dir === 'in' && f.frame.t === 'ops')[before], 30000, 'ops frame');
    samples.push(frame.at - t0);
  }
  await page.close();
  console.log(`keystroke -> ops frame at the server, Chromium, ${label}: p50 ${percentile(samples, 50)} ms, p95 ${percentile(samples, 95)} ms (${count} keys)`);
}

async function sustained(browser, api, pageUrl, token, delayMs, chars) {
  await control(api, 'reset', {});
  token = await login(api.url);
  if (delayMs) await control(api, 'script', { action: 'delay_acks', ms: delayMs, times: 'always' });
  const page = await openEditor(browser, api, pageUrl, DOC_EMPTY, token);
  const text = 'the quick brown fox jumps over the lazy dog '.repeat(10).slice(0, chars);
  const start = Date.now();
  for (let i = 0; i < text.length; i++) {
    await page.keyboard.type(text[i]);
    const next = start + ((i + 1) * 1000) / 15;
    if (next > Date.now()) await sleep(next - Date.now());
  }
  await waitFor(async () => (await control(api, `doc/${DOC_EMPTY}`)).text === text, 60000, 'the server text');
  const frames = framesOfDoc(api, DOC_EMPTY);
  let open = 0;
  let maxOpen = 0;
  const steps = [];
  for (const f of frames) {
    if (f.dir === 'in' && f.frame.t === 'ops') {
      open++;
      steps.push(f.frame.env.steps.length);
    }
    if (f.dir === 'out' && (f.frame.t === 'ops_ack' || f.frame.t === 'ops_reject')) open--;
    maxOpen = Math.max(maxOpen, open);
  }
  const avg = steps.reduce((a, b) => a + b, 0) / steps.length;
  console.log(
    `sustained 15 chars/s, acks delayed ${delayMs} ms: ${steps.length} envelopes for ${chars} chars, ` +
      `${avg.toFixed(2)} steps per envelope (max ${Math.max(...steps)}), at most ${maxOpen} unanswered, final text equal: yes`,
  );
  await page.close();
}

// The real shell under the display, against the fake API its build was made for.
async function desktopLatency() {
  const { startDesktop } = await import('../tests/e2e/lib/desktop.mjs');
  const { ensureFakeApi } = await import('../tests/e2e/lib/browser.mjs');
  const binary = path.join(process.env.MIREL_BUILD ?? path.join(root, 'build'), 'mirel');
  if (!fs.existsSync(binary) || !process.env.DISPLAY) {
    console.log('keystroke -> ops frame at the server, desktop shell: skipped (no built program or no display)');
    return;
  }
  const fake = await ensureFakeApi();
  const ctl = (route, body) =>
    fetch(`${fake.url}/__control/${route}`, body === undefined ? {} : { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
  const opsCount = async (docId) => {
    const log = await ctl('log');
    const ids = new Set(((await ctl(`doc/${docId}`)).sessions ?? []).map((s) => s.id));
    return Object.entries(log.frames ?? {})
      .filter(([id]) => ids.has(id))
      .flatMap(([, frames]) => frames)
      .filter((f) => f.dir === 'in' && f.frame.t === 'ops')
      .sort((a, b) => a.at - b.at);
  };
  for (const [docId, label, large] of [[DOC_EMPTY, 'empty document', false], [DOC_LARGE, '50,000-word document', true]]) {
    await ctl('reset', {});
    if (large) await ctl(`doc/${docId}`, { text: largeText() });
    const app = await startDesktop();
    try {
      await app.waitForPage();
      await app.invoke('api_call', { method: 'POST', path: '/auth/login', body: { email: 'writer@demo.mirel.test', password: 'demo-password-1' } });
      await app.execute("localStorage.setItem('mirel.token', 'desktop'); location.reload();");
      await app.waitForPage();
      const row = `tr[data-doc-id="${docId}"] [data-testid="doc-title"]`;
      await app.waitForScript(`return !!document.querySelector('${row}')`, { timeout: 60000 });
      await app.click(await app.find(row));
      await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 60000 });
      const editor = await app.find('.ProseMirror');
      await app.click(editor);
      await app.pressKeys(['\uE009', '\uE010']);
      const samples = [];
      const count = quick ? 10 : 50;
      for (let i = 0; i < count; i++) {
        await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { timeout: 30000, interval: 5 });
        const before = (await opsCount(docId)).length;
        const t0 = Date.now();
        await app.sendKeys(editor, 'a');
        const frame = await waitFor(async () => (await opsCount(docId))[before], 30000, 'ops frame');
        samples.push(frame.at - t0);
      }
      console.log(`keystroke -> ops frame at the server, desktop shell, ${label}: p50 ${percentile(samples, 50)} ms, p95 ${percentile(samples, 95)} ms (${count} keys)`);
    } finally {
      await app.close();
    }
  }
  await fake.close();
}

function largeText() {
  return Array.from({ length: 50000 }, (_, i) => (i % 12 === 11 ? 'word.\n\n' : 'word')).join(' ');
}

if (process.env.BENCH_SKIP_DESKTOP !== '1') await desktopLatency();

const api = await startFakeApi({ port: 0 });
const dir = await bundle(api.url);
const server = await serve(dir);
const pageUrl = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  let token = await login(api.url);
  await latency(browser, api, pageUrl, token, DOC_EMPTY, 'empty document', quick ? 20 : 100);
  await control(api, 'reset', {});
  await control(api, `doc/${DOC_LARGE}`, { text: largeText() });
  token = await login(api.url);
  await latency(browser, api, pageUrl, token, DOC_LARGE, '50,000-word document', quick ? 20 : 100);

  const page = await browser.newPage();
  await page.goto(`${pageUrl}/#none`);
  const perKey = await page.evaluate(() => window.__trackerCost(200000));
  console.log(`typing record cost per key event (down, input, up): ${(perKey * 1000).toFixed(2)} µs`);
  await page.close();

  for (const delay of [0, 100, 1000]) await sustained(browser, api, pageUrl, token, delay, quick ? 45 : 150);
} finally {
  await browser.close();
  server.close();
  await api.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
