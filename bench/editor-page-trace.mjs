// Where a keystroke's main-thread time goes on a 50,000-word document, for the
// whole editor page and for the bare TipTap baseline (same document, same
// stylesheet): a devtools timeline trace of a few keys, summed per key by
// event (style recalc with its element count, layout with its object counts,
// forced layouts with the script call that forced them, script, paint).
//
//   node bench/editor-page-trace.mjs            # both, 12 keys each
//   TRACE_OUT=/tmp/x node bench/editor-page-trace.mjs   # also writes the raw traces
import fs from 'node:fs';
import path from 'node:path';
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';
import { closeStubSockets } from '../tests/e2e/lib/shell-stub.mjs';
import { docFromText, largeText, median, serveBaselines, sleep } from './lib.mjs';

const KEYS = Number(process.env.TRACE_KEYS ?? 12);
const text = 'the quick brown fox jumps over the lazy dog ';
const categories = process.env.TRACE_CATEGORIES ?? [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.stack',
  'disabled-by-default-devtools.timeline.invalidationTracking',
  'blink.user_timing',
  'v8.execute',
].join(',');

async function trace(page, label) {
  const cdp = await page.context().newCDPSession(page);
  // an experiment's extra rules (TRACE_CSS='...')
  if (process.env.TRACE_CSS) await page.addStyleTag({ content: process.env.TRACE_CSS });
  // the pointer rests over the text, as a writer's does
  await page.mouse.move(720, 450);
  for (let i = 0; i < 10; i++) await page.keyboard.type(text[i]);
  await sleep(800);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories, transferMode: 'ReportEvents' });
  await sleep(200);
  const marks = [];
  for (let i = 0; i < KEYS; i++) {
    marks.push(await page.evaluate(() => performance.timeOrigin + performance.now()));
    await page.keyboard.type(text[i % text.length]);
    await sleep(300);
  }
  await cdp.send('Tracing.end');
  await done;
  if (process.env.TRACE_OUT) fs.writeFileSync(path.join(process.env.TRACE_OUT, `${label}.json`), JSON.stringify({ traceEvents: events }));
  return summarise(events, label);
}

function summarise(events, label) {
  // the renderer main thread: the one running the key's EventDispatch
  const main = events.find((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'keydown');
  if (!main) throw new Error('no keydown in the trace');
  const mine = events.filter((e) => e.pid === main.pid && e.tid === main.tid);
  const complete = [];
  const open = new Map();
  for (const e of mine.sort((a, b) => a.ts - b.ts)) {
    if (e.ph === 'X') complete.push({ ...e, end: e.ts + (e.dur ?? 0) });
    else if (e.ph === 'B') (open.get(e.name) ?? open.set(e.name, []).get(e.name)).push(e);
    else if (e.ph === 'E') {
      const b = open.get(e.name)?.pop();
      if (b) complete.push({ ...b, end: e.ts, dur: e.ts - b.ts, args: { ...b.args, end: e.args } });
    }
  }
  const keydowns = complete.filter((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'keydown').sort((a, b) => a.ts - b.ts);
  // top-level tasks only (tasks nest)
  const all = complete.filter((e) => e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask').sort((a, b) => a.ts - b.ts);
  const tasks = [];
  for (const t of all) if (!tasks.length || t.ts >= tasks[tasks.length - 1].end) tasks.push(t);
  const perKey = keydowns.map((k, i) => {
    const stop = keydowns[i + 1]?.ts ?? k.ts + 300000;
    const start = k.ts - 1000;
    const inKey = complete.filter((e) => e.ts >= start && e.ts < stop);
    const sum = (name) => inKey.filter((e) => e.name === name).reduce((s, e) => s + e.dur, 0) / 1000;
    const layouts = inKey.filter((e) => e.name === 'Layout');
    const styles = inKey.filter((e) => e.name === 'UpdateLayoutTree');
    const forced = layouts.filter((l) => l.args?.beginData?.stackTrace?.length);
    return {
      task: tasks.filter((t) => t.ts >= start && t.ts < stop).reduce((s, e) => s + e.dur, 0) / 1000,
      style: sum('UpdateLayoutTree'),
      elements: styles.map((s) => s.args?.elementCount ?? s.args?.end?.elementCount ?? 0),
      layout: sum('Layout'),
      objects: layouts.map((l) => `${l.args?.beginData?.dirtyObjects}/${l.args?.beginData?.totalObjects}${l.args?.beginData?.partialLayout ? 'p' : ''} ${(l.dur / 1000).toFixed(1)}ms`),
      forced: forced.map((l) => `${(l.dur / 1000).toFixed(1)}ms ${l.args.beginData.stackTrace.slice(0, 4).map((f) => `${f.functionName || '?'}@${path.basename(f.url || '')}:${f.lineNumber}`).join(' < ')}`),
      paint: sum('Paint') + sum('PaintImage'),
      prepaint: sum('PrePaint'),
      commit: sum('Commit') + sum('Layerize') + sum('UpdateLayer'),
      hit: sum('HitTest'),
      script: sum('FunctionCall') + sum('EvaluateScript'),
      keydown: k.dur / 1000,
    };
  });
  console.log(`\n== ${label}: ${perKey.length} keys`);
  for (const f of ['task', 'keydown', 'script', 'style', 'layout', 'prepaint', 'paint', 'commit', 'hit']) console.log(`  ${f.padEnd(9)} median ${median(perKey.map((k) => k[f])).toFixed(1)} ms`);
  const k = perKey[Math.floor(perKey.length / 2)];
  console.log(`  one key: style recalcs (elements) ${JSON.stringify(k.elements)}`);
  console.log(`  one key: layouts (dirty/total) ${JSON.stringify(k.objects)}`);
  for (const f of k.forced) console.log(`  one key: forced layout ${f}`);
  // what invalidated style and layout during that key
  const reasons = new Map();
  const i = perKey.indexOf(k);
  const from = keydowns[i].ts - 1000;
  const to = keydowns[i + 1]?.ts ?? Infinity;
  for (const e of mine) {
    if (e.ts < from || e.ts >= to) continue;
    if (!/InvalidationTracking/.test(e.name)) continue;
    const d = e.args?.data ?? {};
    const what = `${e.name.replace('InvalidationTracking', '')}: ${d.reason ?? d.changedClass ?? d.changedAttribute ?? d.changedPseudo ?? ''} ${d.nodeName ?? ''} ${d.changedClass ? 'class ' + d.changedClass : ''}${d.changedAttribute ? 'attr ' + d.changedAttribute : ''}`;
    reasons.set(what, (reasons.get(what) ?? 0) + 1);
  }
  for (const [what, n] of [...reasons].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  invalidation ×${n} ${what}`);
  return perKey;
}

const rig = await startBrowser();
const words = largeText();
const baselines = await serveBaselines({ keys: KEYS, doc: docFromText(words) });
try {
  const which = process.env.TRACE_WHICH ?? 'page,bare';
  if (which.includes('page')) {
    await rig.reset();
    await rig.api(`/__control/doc/${DOCS.empty}`, { method: 'POST', body: { text: words } });
    const { page } = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
    await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
    await trace(page, 'page');
    await rig.closePages();
  }
  if (which.includes('bare')) {
    const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 } });
    const bare = await context.newPage();
    await bare.goto(`${baselines.url}/tiptap.html`);
    await bare.waitForSelector('.ProseMirror');
    await bare.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
    await trace(bare, 'bare');
    await context.close();
  }
} finally {
  baselines.close();
  closeStubSockets();
  await rig.close();
}
