// Shared parts of the benchmarks: figures, the in-page key probe, real X keys,
// the fake API's recorded frames, and the baseline pages (a bare TipTap editor
// with the app's document extensions and stylesheet).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, stop } from 'esbuild';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const buildDir = () => path.resolve(process.env.MIREL_BUILD ?? path.join(root, 'build'));
export const quick = process.env.BENCH_QUICK === '1';
// BENCH_WITHOUT=typingLatency types into the editor page with its typing speed-up taken out
export const without = process.env.BENCH_WITHOUT ? process.env.BENCH_WITHOUT.split(',') : [];
// Run in the page, once its editor is open: takes out the speed-ups named in BENCH_WITHOUT.
export const withoutScript = `const e = document.querySelector('.ProseMirror').editor; for (const name of ${JSON.stringify(without)}) e.unregisterPlugin(name);`;
export const withoutLabel = without.length ? ` (without ${without.join(', ')})` : '';
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const DOC_EMPTY = '30000000-0000-4000-8000-00000000000a';

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}
export const median = (values) => percentile(values, 50);
export const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : 'n/a');
export const summary = (v) => `p50 ${ms(percentile(v, 50))}, p95 ${ms(percentile(v, 95))}, max ${ms(Math.max(...v))}`;
export const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}×` : 'n/a');

// 50,000 words in paragraphs of twelve, as plain text the fake turns into paragraphs.
export function largeText() {
  return Array.from({ length: 50000 }, (_, i) => (i % 12 === 11 ? 'word.\n\n' : 'word')).join(' ');
}
// The same text as the document the fake makes of it: one paragraph per line.
export function docFromText(text) {
  return {
    type: 'doc',
    content: text.split('\n').map((line) => (line ? { type: 'paragraph', content: [{ type: 'text', text: line }] } : { type: 'paragraph' })),
  };
}

// Runs in the page: every keydown's time, the rendering update that laid out the
// key's change (`update`), the start of the first animation frame after the change
// and the moment after that frame was drawn (a message posted from the frame
// callback runs after it); the editor's document-changing
// transactions; and, when asked, when the page posted sign_envelope and doc_send
// to the shell (seen as the bridge serialises the call) and when the editor took
// in an answer.
// `wallAtInstall`: the page's clock is set to the wall clock once, as the probe is put
// in (Chromium fixes performance.timeOrigin when the page opens; WebKit reads the wall
// clock at each call, so its stamps follow a clock stepped meanwhile).
export function probeScript({ stages = false, wallAtInstall = false } = {}) {
  return `(() => {
  if (window.__probe) return true;
  const now = ${wallAtInstall}
    ? ((base) => () => base + performance.now())((${wallTick})() - performance.now())
    : () => performance.timeOrigin + performance.now();
  const p = (window.__probe = { keys: [], tx: [], calls: [], acks: [] });
  const waiting = [];
  document.addEventListener('keydown', (e) => {
    const k = { key: e.key, down: now() };
    p.keys.push(k);
    waiting.push(k);
  }, true);
  // The rendering update that lays the change out: a one-pixel mark outside the
  // editor changes size with each change, and its size is observed in that update.
  const mark = document.createElement('div');
  mark.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none';
  document.documentElement.append(mark);
  const laidOut = [];
  new ResizeObserver(() => {
    const at = now();
    for (const k of laidOut.splice(0)) k.update = at;
  }).observe(mark);
  // a key is drawn in the first frame after its change reached the focused editor's
  // page (an editor may change the page a little after the key's own handling)
  new MutationObserver((records) => {
    const focus = document.activeElement;
    if (!waiting.length || !focus || !records.some((r) => focus.contains(r.target))) return;
    const keys = waiting.splice(0);
    laidOut.push(...keys);
    mark.style.width = mark.style.width === '2px' ? '1px' : '2px';
    requestAnimationFrame(() => {
      const frame = now();
      const c = new MessageChannel();
      c.port1.onmessage = () => {
        const painted = now();
        for (const k of keys) Object.assign(k, { frame, painted });
      };
      c.port2.postMessage(null);
    });
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  const editor = document.querySelector('.ProseMirror')?.editor;
  // a change counts from when the editor takes it in, before it is drawn
  if (editor) editor.on('beforeTransaction', ({ transaction }) => { if (transaction.docChanged) p.tx.push(now()); });
  if (${stages}) {
    // a confirmation is the collaboration plug-in's receive-transaction
    if (editor) editor.on('transaction', ({ transaction }) => { if (!transaction.docChanged && 'collab$' in (transaction.meta || {})) p.acks.push(now()); });
    Object.defineProperty(Object.prototype, 'toJSON', {
      configurable: true,
      get() {
        // the bridge stringifies each call's arguments as it posts the call
        if (this && typeof this.payload === 'string' && typeof this.sessionId === 'string') p.calls.push({ c: 'sign_envelope', at: now() });
        else if (this && typeof this.text === 'string' && 'generation' in this && this.text.startsWith('{"t":"ops"')) p.calls.push({ c: 'doc_send', at: now() });
        return undefined;
      },
    });
  }
  return true;
})()`;
}

// The wall clock to a few microseconds: waits for Date.now() to tick over and
// returns that moment. The shell, the page in WebKit and the fake API stamp their
// marks with the wall clock as it reads at the time, while this process's
// performance.timeOrigin is fixed when it starts: on a machine whose clock is
// stepped to keep time with its host, the two part by milliseconds a second.
export function wallTick() {
  const from = Date.now();
  let at = from;
  while (at === from) at = Date.now();
  return at;
}

// Real X key presses through one xdotool process, fed a line per key, so each
// press leaves at the moment it is written. Returns the write times (wall clock).
export async function typeX(text, perSecond, { clickAt } = {}) {
  const xdo = spawn('xdotool', ['-'], { stdio: ['pipe', 'ignore', 'inherit'] });
  const done = new Promise((resolve) => xdo.once('exit', resolve));
  const sent = [];
  const start = performance.now() + 50;
  for (let i = 0; i < text.length; i++) {
    // A writer's keys fall anywhere between two frames. Keys exactly 1/perSecond
    // apart would meet the display's frames at one phase for a whole pass (ten a
    // second is six frames at 60 Hz), so each key moves by 0-16 ms, the same way
    // in every run.
    const due = start + (i * 1000) / perSecond + ((i * 7) % 17);
    // a millisecond early: the press leaves at the wall clock's next tick
    const wait = due - 1 - performance.now();
    if (wait > 0) await sleep(wait);
    if (clickAt && clickAt.index === i) xdo.stdin.write(`mousemove --window ${clickAt.window} ${clickAt.x} ${clickAt.y} click 1\n`);
    const ch = text[i];
    sent.push(wallTick());
    xdo.stdin.write(`key ${ch === ' ' ? 'space' : ch === '\n' ? 'Return' : ch}\n`);
  }
  xdo.stdin.end();
  await done;
  return sent;
}

export async function activeWindow() {
  const out = await new Promise((resolve, reject) => {
    const p = spawn('xdotool', ['getactivewindow'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    p.stdout.on('data', (d) => (text += d));
    p.once('exit', (code) => (code === 0 ? resolve(text.trim()) : reject(new Error('no active window'))));
  });
  return out;
}

// A process and all of its descendants, by their process ids.
export function descendants(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return all;
}

// The processor time the processes have taken so far, in ms (user and system).
export function cpuMs(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  // the kernel counts in hundredths of a second
  return ticks * 10;
}

// The processor time of one process's main thread, in ms (the thread whose id is the
// process's own).
export function mainThreadMs(pid) {
  return cpuMs([`${pid}/task/${pid}`]);
}

// The engine's web process among a program's processes, where the page runs.
export function webProcessOf(root) {
  return descendants(root).find((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
}

// The fake API's control endpoints: a GET, or a POST of `body` as JSON.
export const fakeControl = (apiUrl) => (route, body) =>
  fetch(`${apiUrl}/__control/${route}`, body === undefined ? {} : { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

// The fake API's ops frames of one document, read once typing is over.
export async function opsFrames(apiUrl, docId) {
  const ctl = fakeControl(apiUrl);
  const ids = new Set(((await ctl(`doc/${docId}`)).sessions ?? []).map((s) => s.id));
  const log = await ctl('log');
  return Object.entries(log.frames ?? {})
    .filter(([id]) => ids.has(id))
    .flatMap(([, frames]) => frames)
    // the fake stamps a frame in whole milliseconds of the wall clock: half a millisecond
    // more is the arrival's expected moment
    .map((f) => ({ at: f.at + 0.5, dir: f.dir, frame: typeof f.frame === 'string' ? JSON.parse(f.frame) : f.frame }))
    .filter((f) => f.dir === 'in' && f.frame.t === 'ops')
    .sort((a, b) => a.at - b.at);
}

// The shell's own marks of each envelope (test builds, MIREL_TEST_SEND_TRACE naming a file):
// "send-trace <step> <unix ms>" lines in what the program wrote there, from `since`.
export function shellTrace(output, since = 0) {
  const marks = {};
  for (const line of output.split('\n')) {
    const m = /^send-trace (\S+) (\d+(?:\.\d+)?)$/.exec(line.trim());
    if (m && Number(m[2]) >= since) (marks[m[1]] ??= []).push(Number(m[2]));
  }
  return marks;
}

// The moment each key reached the screen: the window's first draw ("view-drawn",
// written by test builds and by the bare web view) after the rendering update that
// laid out the key's change. The message the probe posts from the next animation
// frame runs only once the tasks queued before it have run, so it can come well after
// the window drew the frame: by then the page may be busy with what it put off until
// after the frame. Nor is that animation frame always the update that paints the
// change: WebKit without compositing can paint a change in an update of its own and
// run the frame callbacks a whole frame later, after a draw that already showed it.
export function markShown(keys, output) {
  const draws = shellTrace(output)['view-drawn'] ?? [];
  let i = 0;
  for (const k of keys) {
    const at = k.update ?? k.frame;
    if (!Number.isFinite(at)) continue;
    while (i < draws.length && draws[i] < at) i++;
    if (i < draws.length) k.shown = draws[i];
  }
}

// Key i's way to the server: its keydown, the transaction it made, the
// envelope that carried its step (the i-th step sent), that envelope's
// sign_envelope call, its answer leaving the shell, the doc_send call, the
// shell taking it and writing the frame to the socket, and the frame's arrival
// at the fake. The j-th mark of each kind belongs to the j-th envelope: they
// keep their order all the way.
export function keyPaths({ sent = [], pressed = [], probe, frames, shell = null }) {
  const paths = [];
  const envOfStep = [];
  frames.forEach((f, j) => {
    for (let s = 0; s < (f.frame.env?.steps?.length ?? 0); s++) envOfStep.push(j);
  });
  const signs = probe.calls.filter((c) => c.c === 'sign_envelope').map((c) => c.at);
  const sends = probe.calls.filter((c) => c.c === 'doc_send').map((c) => c.at);
  const staged = signs.length === frames.length && sends.length === frames.length;
  const marks = (name) => (shell?.[name]?.length === frames.length ? shell[name] : null);
  const signed = staged ? marks('sign_envelope-answered') : null;
  const taken = staged ? marks('doc_send-received') : null;
  const written = staged ? marks('ops-written') : null;
  const acks = probe.acks ?? [];
  let t = 0;
  probe.keys.forEach((k, i) => {
    while (t < probe.tx.length && probe.tx[t] < k.down) t++;
    const j = envOfStep[i];
    const tx = probe.tx[t++];
    // the envelope before this key's was still unanswered when the key's transaction came
    const before = staged && j > 0 ? signs[j - 1] : undefined;
    const answered = before === undefined ? undefined : acks.find((a) => a > before);
    paths.push({
      sent: sent[i],
      pressed: pressed[i],
      down: k.down,
      painted: k.painted,
      tx,
      sign: staged && j !== undefined ? signs[j] : undefined,
      signed: signed && j !== undefined ? signed[j] : undefined,
      send: staged && j !== undefined ? sends[j] : undefined,
      taken: taken && j !== undefined ? taken[j] : undefined,
      written: written && j !== undefined ? written[j] : undefined,
      server: j !== undefined ? frames[j].at : undefined,
      waited: answered !== undefined && tx !== undefined && answered > tx,
    });
  });
  return { paths, staged, shell: Boolean(signed && taken && written), acks: acks.length > 0 };
}

export function printPaths(label, { paths, staged, shell, acks }) {
  const d = (a, b) => paths.map((p) => p[b] - p[a]).filter(Number.isFinite);
  const row = (name, v) => console.log(`    ${name.padEnd(46)}${v.length ? summary(v) : 'n/a'}`);
  console.log(`  ${label}`);
  const stamped = paths[0]?.pressed !== undefined;
  if (stamped) {
    row('driver\'s write to xdotool -> X key stamped', d('sent', 'pressed'));
    row('X key stamped -> keydown', d('pressed', 'down'));
  } else if (paths[0]?.sent !== undefined) row('X key -> keydown', d('sent', 'down'));
  row('keydown -> transaction', d('down', 'tx'));
  if (staged) {
    row('transaction -> envelope, sign_envelope call', d('tx', 'sign'));
    if (shell) {
      row('sign_envelope call -> answered in the shell', d('sign', 'signed'));
      row('answered in the shell -> doc_send call', d('signed', 'send'));
      row('doc_send call -> taken by the shell', d('send', 'taken'));
      row('taken by the shell -> written to the socket', d('taken', 'written'));
      row('written to the socket -> frame at the server', d('written', 'server'));
    } else {
      row('sign_envelope call -> doc_send call', d('sign', 'send'));
      row('doc_send call -> frame at the server', d('send', 'server'));
    }
  } else {
    row('transaction -> frame at the server', d('tx', 'server'));
    console.log('    (sign_envelope and doc_send calls did not pair with the frames; not split)');
  }
  if (stamped) row('X key stamped -> frame at the server', d('pressed', 'server'));
  if (paths[0]?.sent !== undefined) row(`${stamped ? 'driver\'s write' : 'X key'} -> frame at the server`, d('sent', 'server'));
  row('keydown -> frame at the server', d('down', 'server'));
  if (staged && acks) console.log(`    keys whose envelope waited for the answer to the one before: ${paths.filter((p) => p.waited).length} of ${paths.length}`);
}

// The built stylesheet, for baseline pages that look like the app's.
export function builtStylesheet() {
  const dir = path.join(buildDir(), 'web', 'assets');
  const css = fs.readdirSync(dir).find((f) => /^main-.*\.css$/.test(f));
  if (!css) throw new Error(`no built stylesheet in ${dir} (make build)`);
  return `/assets/${css}`;
}

// The editor page's sheet, scroller and editor markup around a bare TipTap
// editor, or around a plain contenteditable.
function baselineHtml({ kind, keys, doc }) {
  const editor = kind === 'tiptap' ? '<div data-bare-editor></div>' : '<div class="ProseMirror editable" contenteditable="true" spellcheck="false"><p><br></p></div>';
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><link rel="stylesheet" href="${builtStylesheet()}"></head>
<body><div id="root"><div class="flex h-full min-h-0 flex-col bg-muted/30"><div class="flex min-h-0 flex-1">
<main class="scroll-slim relative min-w-0 flex-1 overflow-y-auto px-4 sm:px-6"><div class="flex min-h-full gap-6 lg:pr-80">
<div class="np-page" data-editable="true"><div>${editor}</div></div></div></main></div></div></div>
<script>window.__benchKeys = ${keys}; window.__doc = ${JSON.stringify(doc ?? null)};</script>
<script src="/bare.js"></script><script>${probeScript()}</script><script>${reporter}</script></body></html>`;
}

// In the bare web view: says when the page is ready for keys, and hands back
// the probe once every expected key has been drawn.
const reporter = `(() => {
  const bench = window.webkit?.messageHandlers?.bench;
  if (!bench) return;
  requestAnimationFrame(() => setTimeout(() => bench.postMessage('bench-ready'), 0));
  const timer = setInterval(() => {
    const p = window.__probe;
    if (p.keys.length < window.__benchKeys || p.keys.some((k) => k.painted === undefined)) return;
    clearInterval(timer);
    bench.postMessage('bench-result ' + JSON.stringify(p));
  }, 200);
})()`;

// Serves the baseline pages and the built assets on a loopback port:
// /tiptap.html and /plain.html.
export async function serveBaselines({ keys, doc }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-bench-baseline-'));
  await build({
    entryPoints: [path.join(root, 'bench/bare-editor.ts')],
    bundle: true,
    outfile: path.join(dir, 'bare.js'),
    format: 'iife',
    alias: { '@': path.join(root, 'web') },
    define: {
      __MIREL_API_ORIGIN__: JSON.stringify('http://127.0.0.1:1'),
      __MIREL_WEB_ORIGIN__: JSON.stringify('https://mirel.app'),
      'process.env.NODE_ENV': '"production"',
    },
    minify: true,
    logLevel: 'error',
  });
  // esbuild's helper process would wake all through the baseline's typing
  await stop();
  fs.writeFileSync(path.join(dir, 'tiptap.html'), baselineHtml({ kind: 'tiptap', keys, doc }));
  fs.writeFileSync(path.join(dir, 'plain.html'), baselineHtml({ kind: 'plain', keys }));
  const assets = path.join(buildDir(), 'web', 'assets');
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    const file = name.startsWith('/assets/') ? path.join(assets, path.basename(name)) : path.join(dir, path.basename(name));
    if (!fs.existsSync(file)) return res.writeHead(404).end();
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }[path.extname(file)] ?? 'application/octet-stream';
    res.writeHead(200, { 'content-type': type });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    close: () => {
      server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Put in a page before a click or key: a timer every 10 ms notes the longest gap
// between two of its runs (the page's longest stall), and each frame looks for
// `ready` (a function's source); the first frame that finds it posts a message,
// which runs once that frame is drawn, and stamps \`window.__open.done\` (wall clock).
export const frameWatch = (ready) => `
  const w = (window.__open = { start: performance.timeOrigin + performance.now(), stall: 0 });
  let last = performance.now();
  const tick = setInterval(() => {
    const t = performance.now();
    w.stall = Math.max(w.stall, t - last);
    last = t;
  }, 10);
  const look = () => {
    if (!(${ready})()) return requestAnimationFrame(look);
    const c = new MessageChannel();
    c.port1.onmessage = () => {
      w.done = performance.timeOrigin + performance.now();
      setTimeout(() => clearInterval(tick), 500);
    };
    c.port2.postMessage(null);
  };
  requestAnimationFrame(look);
  return true;`;
