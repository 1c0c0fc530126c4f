// Typing in the desktop shell with real X keys (xdotool) at 10 a second, as
// a writer types: keydown to the window's draw that shows the key, and keystroke to
// the signed ops frame at the fake API, stage by stage. A keystroke starts when the
// display server stamps the press, as a keyboard's press does; the driver's write
// of it to xdotool comes before, and its way to the server is printed too. No key
// waits for the previous one to be saved; the fake's recorded frames are read once
// typing is over. Baselines from the same run: a plain contenteditable in the same
// view, and a bare TipTap editor holding the same 50,000 words with the same
// stylesheet in a bare WebKitGTK window, composited as the engine chooses and
// painted as the app paints without a GPU. On the 50,000 words the page and
// both bare editors are each typed a pass of keys first, as a writer has by the
// time a document is long: the engine compiles the script that a key runs as it
// becomes hot, and the page, with far more script than the bare editor, pays
// more for it during its first keys. Those first keys' figures are printed too.
//
// MIREL_APP=path runs another build of the program (to compare two builds).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ensureFakeApi } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, signInThroughShell, waitFor } from '../tests/e2e/lib/desktop.mjs';
import {
  DOC_EMPTY, activeWindow, buildDir, cpuMs, descendants, docFromText, fakeControl, keyPaths, largeText, mainThreadMs, markShown, ms, opsFrames, percentile, printPaths,
  probeScript, quick, ratio, withoutLabel, withoutScript, serveBaselines, shellTrace, sleep, summary, typeX, webProcessOf,
} from './lib.mjs';

const KEYS = quick ? 20 : 50;
const RATE = 10;
// The keys of the pass that times keystroke -> server: a p95 of 50 keys is the
// third-slowest key, which the machine's own hiccups move by milliseconds.
const SENDING = KEYS * 4;
// On the empty document, keydown -> key on screen is timed over the keys of the
// first two passes (the second is the pass that times keystroke -> server), and
// the plain contenteditable types as many: a p95 of frames moves the same way.
const ON_SCREEN = KEYS + SENDING;
const TEXT = 'the quick brown fox jumps over the lazy dog and on '.repeat(8);
// New paragraphs, as a writer starts them: the key after each Enter is the first
// in an empty paragraph.
const PARAS = '\nso it went on\nday after day\nuntil the end\nof the year\nand then';
const binary = process.env.MIREL_APP ? path.resolve(process.env.MIREL_APP) : path.join(buildDir(), 'mirel');
const bare = path.join(buildDir(), 'mirel-bare-webview');

if (!process.env.DISPLAY || !fs.existsSync(binary) || !fs.existsSync(bare)) {
  console.log('shell typing: skipped (needs a display and the built programs)');
  process.exit(0);
}

const fake = await ensureFakeApi();
const ctl = fakeControl(fake.url);

// keydown to the window's draw that showed the key, or else to the probe's message after the frame
const toScreen = (k) => (k.shown ?? k.painted) - k.down;
const painted = (probe) => probe.keys.map(toScreen).filter(Number.isFinite);
const messaged = (probe) => probe.keys.map((k) => k.painted - k.down).filter(Number.isFinite);
const over = (v, limit) => v.filter((x) => x > limit).length;
// the first key of each new paragraph: the key after an Enter
const paragraphStarts = (keys) => keys.filter((k, i) => i > 0 && keys[i - 1].key === 'Enter').map(toScreen).filter(Number.isFinite);
// the first letter of each word (the key after a space, which changes the header's word
// count) and the other keys, each key's time to the screen
const byWordStart = (keys) => {
  const [starts, others] = [[], []];
  keys.forEach((k, i) => (i > 0 && keys[i - 1].key === ' ' ? starts : others).push(toScreen(k)));
  return [starts, others].map((v) => v.filter(Number.isFinite));
};
// which keys of a pass (the first is 1) took longer than `limit`, from each key's time
const keysOver = (times, limit) => times.flatMap((t, i) => (t > limit ? [i + 1] : []));
const slowKeys = (probe, limit) => {
  const keys = keysOver(probe.keys.map(toScreen), limit);
  return keys.length ? ` (key ${keys.join(', ')})` : '';
};
// two sets of times side by side, at the median and at p95
const ratios = (a, b) => `p50 ${ratio(percentile(a, 50), percentile(b, 50))}, p95 ${ratio(percentile(a, 95), percentile(b, 95))}`;
// each key of a pass, from the display server's stamp of its press (or else the
// driver's write of it to xdotool) to its frame at the server
const keyStart = (p) => p.pressed ?? p.sent;
const keyFrom = (pass) =>
  pass.paths.paths.every((p) => p.pressed !== undefined) ? "X key (the display server's stamp)" : "X key (not stamped: the driver's write)";
const toServer = (pass) => pass.paths.paths.map((p) => p.server - keyStart(p)).filter(Number.isFinite);

// The file a program writes its marks to (the window's draws, each envelope's steps through
// the shell), read once typing is over: a mark written there wakes nothing while keys are typed.
const traceDir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-shell-typing-'));
let traces = 0;
const traceFile = () => path.join(traceDir, `trace-${++traces}.txt`);
const readTrace = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '');

async function openInShell(docId) {
  // the shell marks each envelope's steps through it (a few microseconds a mark)
  const trace = traceFile();
  const app = await startDesktop({ binary, env: { MIREL_TEST_SEND_TRACE: trace } });
  app.trace = () => readTrace(trace);
  await app.waitForPage();
  await signInThroughShell(app, 'writer@demo.mirel.test');
  const row = `tr[data-doc-id="${docId}"] [data-testid="doc-title"]`;
  await app.waitForScript(`return !!document.querySelector('${row}')`, { timeout: 60000, message: 'the list' });
  await app.click(await app.find(row));
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 60000, message: 'an editable editor' });
  await app.click(await app.find('.ProseMirror'));
  // the caret at the end and the end in view, as Ctrl+End leaves them (focus alone
  // leaves the view where it was, so the first key would scroll a long document)
  await app.execute("document.querySelector('.ProseMirror').editor.chain().focus('end').scrollIntoView().run()");
  await app.execute(withoutScript);
  await sleep(1000);
  return app;
}

// One pass of typing: the probe's figures and each key's way to the server.
async function pass(app, docId, text, { stages }) {
  await app.execute(`window.__probe = undefined; return ${probeScript({ stages })}`);
  const before = (await opsFrames(fake.url, docId)).length;
  const cpu = keyCpu(app.programPid());
  const sent = await typeX(text, RATE);
  const perKey = await cpu(text.length);
  await waitFor(async () => (await app.execute('return window.__probe.keys.filter((k) => k.painted).length')) >= text.length, { timeout: 30000, message: 'every key drawn' });
  await sleep(1500);
  const probe = await app.execute('return window.__probe');
  const trace = app.trace();
  markShown(probe.keys, trace);
  if (stages) await app.execute('delete Object.prototype.toJSON');
  const frames = (await opsFrames(fake.url, docId)).slice(before);
  const marks = shellTrace(trace, sent[0] - 50);
  // the display server's stamp of each press, where the window got one for every key
  const pressed = marks['key-stamped']?.length === sent.length ? marks['key-stamped'] : undefined;
  const shell = stages ? marks : null;
  return { probe, frames, sent, perKey, paths: keyPaths({ sent, pressed, probe, frames, shell }) };
}

// The processor time a program's processes have taken since this was called, in ms.
function cpuSince(root) {
  const pids = descendants(root);
  const before = cpuMs(pids);
  return () => cpuMs(pids) - before;
}

// The processor time a program's processes take per key while keys are typed:
// from the first key to half a second after the last, with nothing else asked of
// the page meanwhile. Started before the keys, finished after them. `page` is the
// web process's main thread alone, where the page runs.
function keyCpu(root) {
  const since = cpuSince(root);
  const web = webProcessOf(root);
  const pageBefore = web ? mainThreadMs(web) : NaN;
  return async (keys) => {
    await sleep(500);
    return { all: since() / keys, page: web ? (mainThreadMs(web) - pageBefore) / keys : NaN };
  };
}

// The processor time a program's processes take, in ms a second, while nothing
// is typed and the pointer rests over the sheet, as a writer's does between
// sentences.
async function idleOverSheet(root) {
  const window = await activeWindow();
  await new Promise((resolve, reject) => {
    const p = spawn('xdotool', ['mousemove', '--window', window, '700', '500', 'mousemove', '--window', window, '720', '520'], { stdio: 'ignore' });
    p.once('exit', (code) => (code === 0 ? resolve() : reject(new Error('xdotool could not move the pointer'))));
  });
  await sleep(2000);
  const since = cpuSince(root);
  await sleep(3000);
  return since() / 3;
}

async function shellEditor(docId, label, large) {
  await ctl('reset', {});
  if (large) await ctl(`doc/${docId}`, { text: largeText() });
  const app = await openInShell(docId);
  try {
    let at = 0;
    const next = (n = KEYS) => TEXT.slice(at, (at += n));
    const first = large ? await pass(app, docId, next(), { stages: false }) : null;
    const clean = await pass(app, docId, next(), { stages: false });
    const sending = await pass(app, docId, next(SENDING), { stages: false });
    const staged = await pass(app, docId, next(), { stages: true });
    const paras = large ? null : await pass(app, docId, PARAS, { stages: false });
    const server = (await ctl(`doc/${docId}`)).text ?? '';
    const typed = TEXT.slice(0, at) + (paras ? PARAS : '');
    const equal = large ? server.endsWith(typed) : server === typed;
    let plain = null;
    let click = null;
    const idle = large ? await idleOverSheet(app.programPid()) : null;
    if (!large) {
      click = await clickDuringTyping(app);
      plain = await plainInSameView(app);
    }
    return { label, first, clean, sending, staged, paras, equal, plain, click, idle };
  } finally {
    await app.close();
  }
}

// A click while keys are still coming: each key typed before the click must
// land where the caret was then, not at the click.
async function clickDuringTyping(app) {
  const at = await app.execute(`
    // the left edge of the first character: the document's start, on its first line
    const first = document.createTreeWalker(document.querySelector('.ProseMirror p'), NodeFilter.SHOW_TEXT).nextNode();
    const range = document.createRange();
    range.setStart(first, 0);
    range.setEnd(first, 1);
    const r = range.getBoundingClientRect();
    return { x: Math.round(r.left + 1), y: Math.round(r.top + r.height / 2), text: document.querySelector('.ProseMirror').editor.getText() };`);
  const window = await activeWindow();
  const text = '1'.repeat(20) + '2'.repeat(20);
  await typeX(text, 1000 / 60, { clickAt: { index: 20, window, x: at.x, y: at.y } });
  await sleep(3000);
  const after = await app.execute("return document.querySelector('.ProseMirror').editor.getText()");
  const i = after.indexOf(at.text);
  if (i < 0) return { misplaced: NaN, of: 20 };
  return { misplaced: (after.slice(0, i).match(/1/g) ?? []).length, of: 20 };
}

// The baseline in the same view: a plain contenteditable over the page.
async function plainInSameView(app) {
  await app.execute(`
    const d = document.createElement('div');
    d.contentEditable = 'true';
    d.className = 'ProseMirror editable';
    d.style.cssText = 'position:fixed;left:20%;right:20%;top:120px;min-height:320px;background:#fff;z-index:2147483647;outline:none';
    d.innerHTML = '<p><br></p>';
    document.body.append(d);
    d.focus();
    window.__probe = undefined;
    return ${probeScript()};`);
  await sleep(500);
  // the same keys as the page's, then the same new paragraphs
  const text = TEXT.slice(0, ON_SCREEN) + PARAS;
  await typeX(text, RATE);
  await waitFor(async () => (await app.execute('return window.__probe.keys.filter((k) => k.painted).length')) >= text.length, { timeout: 30000, message: 'every key drawn' });
  const probe = await app.execute('return window.__probe');
  markShown(probe.keys, app.trace());
  return { ...probe, keys: probe.keys.slice(0, ON_SCREEN), paras: probe.keys.slice(ON_SCREEN) };
}

// The bare TipTap baseline in a bare WebKitGTK window; `appRendering` paints it
// as the app does without a GPU (no compositing). Two passes of keys, as the
// page is typed on the 50,000 words: the figures of the second, and `first`
// those of the first.
async function bareTiptap(doc, { appRendering = false } = {}) {
  const pages = await serveBaselines({ keys: KEYS * 2, doc });
  const args = [...(appRendering ? ['--app-rendering'] : []), `${pages.url}/tiptap.html`];
  const trace = traceFile();
  const child = spawn(bare, args, { stdio: ['ignore', 'pipe', 'ignore'], detached: true, env: { ...process.env, MIREL_TEST_SEND_TRACE: trace } });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  try {
    await waitFor(() => out.includes('bench-ready'), { timeout: 60000, interval: 50, message: 'the bare editor' });
    await sleep(1000);
    const perKey = [];
    for (let i = 0; i < 2; i++) {
      const cpu = keyCpu(child.pid);
      await typeX(TEXT.slice(KEYS * i, KEYS * (i + 1)), RATE);
      perKey.push(await cpu(KEYS));
      await sleep(1500);
    }
    const line = await waitFor(() => out.split('\n').slice(0, -1).find((l) => l.startsWith('bench-result ')), { timeout: 30000, interval: 50, message: 'the bare editor figures' });
    const probe = JSON.parse(line.slice('bench-result '.length));
    markShown(probe.keys, readTrace(trace));
    return {
      keys: probe.keys.slice(KEYS),
      perKey: perKey[1],
      first: { keys: probe.keys.slice(0, KEYS), perKey: perKey[0] },
      idle: await idleOverSheet(child.pid),
    };
  } finally {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // gone
    }
    pages.close();
  }
}

try {
  console.log(`desktop shell (WebKitGTK), real X keys at ${RATE}/s, ${KEYS} keys a pass${process.env.MIREL_APP ? `, program ${binary}` : ''}${withoutLabel}`);
  const short = await shellEditor(DOC_EMPTY, 'empty document', false);
  const long = await shellEditor(DOC_EMPTY, '50,000-word document', true);
  const largeDoc = docFromText(largeText());
  const tiptap = await bareTiptap(largeDoc);
  const tiptapAppRendering = await bareTiptap(largeDoc, { appRendering: true });

  const shortKeys = { keys: [...short.clean.probe.keys, ...short.sending.probe.keys] };
  const sp = painted(shortKeys);
  const pp = painted(short.plain);
  console.log('keydown -> key on screen (the window\'s first draw after the rendering update that laid the key out)');
  console.log(`  empty document: ${ON_SCREEN} keys, the first two passes; on 50,000 words a pass of ${KEYS}`);
  console.log(`  editor page, empty document:            ${summary(sp)}; frames over 50 ms: ${over(sp, 50)} of ${sp.length}${slowKeys(shortKeys, 50)}`);
  console.log(`  baseline, plain contenteditable, same view: ${summary(pp)}`);
  console.log(`  ratio editor page / baseline: ${ratios(sp, pp)}`);
  const [sn, pn] = [paragraphStarts(short.paras.probe.keys), paragraphStarts(short.plain.paras)];
  const allParas = painted(short.paras.probe);
  console.log(`  the first key of each new paragraph (after Enter): editor page ${summary(sn)}, over 50 ms: ${over(sn, 50)} of ${sn.length}; ` +
    `plain contenteditable ${summary(pn)}, over 50 ms: ${over(pn, 50)} of ${pn.length}; every key of that pass on the page, frames over 50 ms: ${over(allParas, 50)} of ${allParas.length}${slowKeys(short.paras.probe, 50)}`);
  // The count is drawn in a frame of its own after the key's: drawn with the key, these
  // keys take several milliseconds longer here, where a frame is painted without a GPU.
  const [ws, wo] = byWordStart(shortKeys.keys);
  console.log(`  the first letter of each word (the header's count changes): editor page ${summary(ws)}; the other keys ${summary(wo)}`);
  const [sm, pm] = [messaged(shortKeys), messaged(short.plain)];
  console.log(`  to the message posted from that frame instead: editor page ${summary(sm)}; frames over 50 ms: ${over(sm, 50)}; plain ${summary(pm)}`);
  const lp = painted(long.clean.probe);
  const tp = painted(tiptap);
  console.log(`  50,000 words, after a first pass of ${KEYS} keys in each editor:`);
  console.log(`  editor page, 50,000 words:              ${summary(lp)}; frames over 50 ms: ${over(lp, 50)} of ${lp.length}${slowKeys(long.clean.probe, 50)}`);
  console.log(`  baseline, bare TipTap, same words and stylesheet, bare web view: ${summary(tp)}`);
  console.log(`  ratio editor page / baseline: ${ratios(lp, tp)}`);
  const ta = painted(tiptapAppRendering);
  console.log(`  baseline, the same, painted as the app paints without a GPU (no compositing): ${summary(ta)}`);
  console.log(`  ratio editor page / that baseline: ${ratios(lp, ta)}`);
  const [lm, tm] = [messaged(long.clean.probe), messaged(tiptap)];
  console.log(`  to the message posted from that frame instead: editor page ${summary(lm)}; bare TipTap ${summary(tm)}; ratio ${ratios(lm, tm)}`);
  const [lf, tf, af] = [painted(long.first.probe), painted(tiptap.first), painted(tiptapAppRendering.first)];
  console.log(`  50,000 words, the first ${KEYS} keys after opening: editor page ${summary(lf)}; bare TipTap ${summary(tf)}, painted as the app paints ${summary(af)}`);
  console.log(`  ratio editor page / bare TipTap: ${ratios(lf, tf)}; ` +
    `/ painted as the app paints: ${ratios(lf, af)}`);

  const cpu = (v) => `${v.toFixed(1)} ms`;
  const [page, bareC, bareA] = [long.clean.perKey, tiptap.perKey, tiptapAppRendering.perKey];
  const [pageF, bareCF, bareAF] = [long.first.perKey, tiptap.first.perKey, tiptapAppRendering.first.perKey];
  console.log(`processor time per key while typing, 50,000 words, after the first pass:`);
  console.log(`  the page's thread (the web process's main thread): editor page ${cpu(page.page)}; bare TipTap composited ${cpu(bareC.page)}, ` +
    `painted as the app paints ${cpu(bareA.page)}; ratio editor page / the latter ${ratio(page.page, bareA.page)}`);
  console.log(`  all the program's processes: editor page ${cpu(page.all)}; bare TipTap composited ${cpu(bareC.all)}, ` +
    `painted as the app paints ${cpu(bareA.all)}; ratio editor page / the latter ${ratio(page.all, bareA.all)}`);
  console.log(`  the first ${KEYS} keys after opening, the page's thread: editor page ${cpu(pageF.page)}, painted as the app paints ${cpu(bareAF.page)}, ` +
    `ratio ${ratio(pageF.page, bareAF.page)}; all processes: ${cpu(pageF.all)} against ${cpu(bareAF.all)}, ratio ${ratio(pageF.all, bareAF.all)} (composited: ${cpu(bareCF.all)})`);
  console.log(`idle after typing, the pointer resting over the sheet, 50,000 words: editor page ${long.idle.toFixed(0)} ms of processor time a second (all its processes); ` +
    `bare TipTap composited ${tiptap.idle.toFixed(0)} ms, painted as the app paints ${tiptapAppRendering.idle.toFixed(0)} ms`);
  console.log(`keystroke -> signed ops frame at the server, a pass of ${SENDING} keys (target: p95 50 ms at 50,000 words)`);
  for (const r of [short, long]) {
    const v = toServer(r.sending);
    const target = 50;
    const late = keysOver(r.sending.paths.paths.map((p) => p.server - keyStart(p)), target);
    const written = r.sending.paths.paths.map((p) => p.server - p.sent).filter(Number.isFinite);
    console.log(`  ${r.label}: ${keyFrom(r.sending)} -> server ${summary(v)}; p95 / target ${ratio(percentile(v, 95), target)}; ` +
      `from the driver's write to xdotool: ${summary(written)}; ` +
      `${r.sending.frames.length} envelopes for ${r.sending.probe.keys.length} keys; server text equal: ${r.equal ? 'yes' : 'NO'}; ` +
      `keys over ${target} ms: ${late.length ? late.join(', ') : 'none'}`);
    if (r.first) {
      const f = toServer(r.first);
      console.log(`  ${r.label}, the first ${KEYS} keys after opening: ${keyFrom(r.first)} -> server ${summary(f)}; p95 / target ${ratio(percentile(f, 95), 50)}`);
    }
    printPaths(`stages, ${r.label} (last pass, calls observed in the page):`, r.staged.paths);
  }
  if (short.click) {
    console.log(`a click at the document's start after 20 of 40 keys at 60 ms a key: ${short.click.misplaced} of ${short.click.of} earlier keys landed at the click (should be 0)`);
  }
  console.log(`(keydown -> key drawn, median: editor page ${ms(percentile(sp, 50))} vs ${ms(percentile(pp, 50))} plain)`);
} finally {
  await fake.close();
  fs.rmSync(traceDir, { recursive: true, force: true });
}
