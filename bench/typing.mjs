// Typing in Chromium on the whole editor page (desktop stub bridge) against
// the fake account API: keystroke to the signed ops frame at the server at 10
// keys a second without waiting for "Saved", stage by stage; the typing
// record's cost per key event; and sustained typing with delayed
// acknowledgements. The fake's frames are read once typing is over, so
// nothing polls the process that stamps them.
import path from 'node:path';
import { build } from 'esbuild';
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';
import { closeStubSockets } from '../tests/e2e/lib/shell-stub.mjs';
import { keyPaths, largeText, opsFrames, printPaths, probeScript, quick, root, sleep, summary, wallTick } from './lib.mjs';

const KEYS = quick ? 20 : 100;
const TEXT = 'the quick brown fox jumps over the lazy dog and on '.repeat(4);
// this process's clock, set to the wall clock at each pass's start as the page's is
let wallOffset = performance.timeOrigin;
const now = () => wallOffset + performance.now();

// The stub's shell commands, timed as they reach it.
function timeCalls(app) {
  const calls = [];
  const base = app.shell.invoke.bind(app.shell);
  app.shell.invoke = (cmd, args) => {
    if (cmd === 'sign_envelope' || (cmd === 'doc_send' && String(args?.text).startsWith('{"t":"ops"'))) calls.push({ c: cmd, at: now() });
    return base(cmd, args);
  };
  return calls;
}

async function typeAt(page, text, perSecond) {
  const start = now() + 50;
  for (let i = 0; i < text.length; i++) {
    const wait = start + (i * 1000) / perSecond - now();
    if (wait > 0) await sleep(wait);
    await page.keyboard.type(text[i]);
  }
}

async function latency(rig, label, large) {
  await rig.reset();
  if (large) await rig.api(`/__control/doc/${DOCS.empty}`, { method: 'POST', body: { text: largeText() } });
  const app = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
  const { page } = app;
  await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
  const calls = timeCalls(app);
  wallOffset = wallTick() - performance.now();
  await page.evaluate(probeScript({ wallAtInstall: true }));
  await sleep(500);
  const text = TEXT.repeat(3).slice(0, KEYS);
  await typeAt(page, text, 10);
  await sleep(1500);
  const probe = await page.evaluate(() => window.__probe);
  probe.calls = calls;
  const frames = await opsFrames(rig.apiUrl, DOCS.empty);
  const paths = keyPaths({ probe, frames });
  const v = paths.paths.map((p) => p.server - p.down).filter(Number.isFinite);
  const server = (await rig.api(`/__control/doc/${DOCS.empty}`)).body.text ?? '';
  console.log(`keystroke -> ops frame at the server, Chromium, whole editor page, ${label}: keydown -> server ${summary(v)}; ` +
    `${frames.length} envelopes for ${KEYS} keys; server text equal: ${(large ? server.endsWith(text) : server === text) ? 'yes' : 'NO'}`);
  printPaths(`stages, ${label} (calls timed at the stub shell):`, paths);
  const drawn = probe.keys.map((k) => k.painted - k.down).filter(Number.isFinite);
  console.log(`  keydown -> key drawn: ${summary(drawn)}`);
  await rig.closePages();
}

async function trackerCost() {
  const out = path.join(root, 'build', 'bench-provenance.mjs');
  await build({ entryPoints: [path.join(root, 'web/editor/provenance.ts')], bundle: true, format: 'esm', platform: 'node', outfile: out, alias: { '@': path.join(root, 'web') }, logLevel: 'error' });
  const { ProvenanceTracker } = await import(out);
  const tracker = new ProvenanceTracker(() => {});
  const keys = ['a', 'b', ' ', 'Shift', 'Backspace', 'é'];
  const n = 200000;
  const start = performance.now();
  for (let i = 0; i < n; i++) {
    const key = keys[i % keys.length];
    tracker.keyDown({ key, code: `K${i % 7}` });
    tracker.input('insertText');
    tracker.keyUp({ key, code: `K${i % 7}` });
  }
  console.log(`typing record cost per key event (down, input, up), V8: ${(((performance.now() - start) / n) * 1000).toFixed(2)} µs`);
}

async function sustained(rig, delayMs, chars) {
  await rig.reset();
  if (delayMs) await rig.api('/__control/script', { method: 'POST', body: { action: 'delay_acks', ms: delayMs, times: 'always' } });
  const app = await openEditorPage(rig);
  await app.page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
  const text = 'the quick brown fox jumps over the lazy dog '.repeat(10).slice(0, chars);
  await typeAt(app.page, text, 15);
  const end = Date.now() + 60000;
  while ((await rig.api(`/__control/doc/${DOCS.empty}`)).body.text !== text) {
    if (Date.now() > end) throw new Error(`the server text never matched: ${JSON.stringify((await rig.api(`/__control/doc/${DOCS.empty}`)).body.text)}`);
    await sleep(250);
  }
  const log = (await rig.api('/__control/log')).body;
  const frames = Object.values(log.frames ?? {}).flat().map((f) => ({ ...f, frame: typeof f.frame === 'string' ? JSON.parse(f.frame) : f.frame })).sort((a, b) => a.at - b.at);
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
  await rig.closePages();
  console.log(`sustained 15 chars/s, acks delayed ${delayMs} ms: ${steps.length} envelopes for ${chars} chars, ` +
    `${avg.toFixed(2)} steps per envelope (max ${Math.max(...steps)}), at most ${maxOpen} unanswered, final text equal: yes`);
}

const rig = await startBrowser();
try {
  await latency(rig, 'empty document', false);
  await latency(rig, '50,000-word document', true);
  await trackerCost();
  for (const delay of [0, 100, 1000]) await sustained(rig, delay, quick ? 45 : 150);
} finally {
  closeStubSockets();
  await rig.close();
}
