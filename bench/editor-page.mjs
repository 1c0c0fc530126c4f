// Main-thread time per keystroke on a 50,000-word document with the whole
// editor page mounted (header figures, toolbar state, bubbles), in Chromium
// (desktop stub bridge, fake account API), beside the baseline from the same
// run: a bare TipTap editor with the app's document extensions holding the
// same document with the same stylesheet. (The shell's figures, with real X
// keys, are bench/shell-typing's.)
//
// Two figures: the renderer's main-thread task time from just before a key
// until the page has settled (CDP TaskDuration); and the time from the key's
// keydown until the page has handled it, laid itself out and is ready for the
// next task (measured in the page).
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';
import { closeStubSockets } from '../tests/e2e/lib/shell-stub.mjs';
import { docFromText, largeText, percentile, quick, ratio, serveBaselines, sleep, withoutLabel, withoutScript } from './lib.mjs';

const keys = quick ? 40 : 200;
const settleMs = 60;
const text = 'the quick brown fox jumps over the lazy dog ';
const words = largeText();

// Runs in the page: every keydown is timed until a task after the editor has
// drawn the key's change (which the editor page may draw only once it has sent
// it), with the layout it caused flushed.
const keyTimer = `
  window.__keyTimes = [];
  let down = null;
  document.addEventListener('keydown', () => { down = performance.now(); }, true);
  const changed = () => {
    if (down === null) return;
    const t0 = down;
    down = null;
    setTimeout(() => { void document.body.offsetHeight; window.__keyTimes.push(performance.now() - t0); }, 0);
  };
  // the plain contenteditable has no editor: its change is the browser's input event
  const dom = document.querySelector('.ProseMirror');
  if (dom.editor) dom.editor.on('update', changed);
  else dom.addEventListener('input', changed);
`;

const figures = (v) => `p50 ${percentile(v, 50).toFixed(2)} ms, p95 ${percentile(v, 95).toFixed(2)} ms`;

const parts = ['TaskDuration', 'ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration'];

// Types into both pages, whose editors have the focus at their end, a key to
// each in turn, so that whatever else the machine is doing weighs on both
// figures alike; the figures of each.
async function measure(pages) {
  const runs = [];
  for (const page of pages) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    // the renderer's running totals: all its tasks, and within them script, layout and style
    const totals = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.filter((m) => parts.includes(m.name)).map((m) => [m.name, m.value]));
    // the pointer rests over the text, as a writer's does
    await page.mouse.move(720, 450);
    for (let i = 0; i < 20; i++) await page.keyboard.type(text[i % text.length]);
    runs.push({ page, totals, samples: [], idle: [], split: Object.fromEntries(parts.map((n) => [n, []])) });
  }
  await sleep(500);
  for (const { page } of runs) await page.evaluate(keyTimer);
  for (let i = 0; i < keys; i++) {
    for (const run of runs) {
      const before = await run.totals();
      await run.page.keyboard.type(text[i % text.length]);
      await sleep(settleMs);
      const after = await run.totals();
      run.samples.push((after.TaskDuration - before.TaskDuration) * 1000);
      for (const n of parts) run.split[n].push((after[n] - before[n]) * 1000);
    }
  }
  for (let i = 0; i < 20; i++) {
    for (const run of runs) {
      const before = await run.totals();
      await sleep(settleMs);
      run.idle.push(((await run.totals()).TaskDuration - before.TaskDuration) * 1000);
    }
  }
  for (const run of runs) run.inPage = await run.page.evaluate(() => window.__keyTimes);
  return runs;
}

const rig = await startBrowser();
const baselines = await serveBaselines({ keys, doc: docFromText(words) });
try {
  await rig.reset();
  await rig.api(`/__control/doc/${DOCS.empty}`, { method: 'POST', body: { text: words } });
  const { page } = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
  const count = await page.textContent('[data-figures="count"]');
  await page.evaluate(() => document.querySelector('.ProseMirror').editor.chain().focus('end').scrollIntoView().run());
  await page.evaluate(withoutScript);

  const context = await rig.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const bare = await context.newPage();
  await bare.goto(`${baselines.url}/tiptap.html`);
  await bare.waitForSelector('.ProseMirror');
  await bare.evaluate(() => document.querySelector('.ProseMirror').editor.chain().focus('end').scrollIntoView().run());
  const [full, base] = await measure([page, bare]);
  const after = await page.textContent('[data-figures="count"]');
  await context.close();
  await rig.closePages();

  console.log(`50,000 words (${count.trim()} -> ${after.trim()}), Chromium, ${keys} keys to each, ${settleMs} ms apart, a key to each page in turn${withoutLabel}:`);
  console.log(`  main-thread task time per keystroke, whole editor page: ${figures(full.samples)} (the same ${settleMs} ms with no key: p50 ${percentile(full.idle, 50).toFixed(2)} ms)`);
  console.log(`  baseline, bare TipTap, same document and stylesheet:    ${figures(base.samples)} (no key: p50 ${percentile(base.idle, 50).toFixed(2)} ms)`);
  console.log(`  ratio page / baseline: p50 ${ratio(percentile(full.samples, 50), percentile(base.samples, 50))}, p95 ${ratio(percentile(full.samples, 95), percentile(base.samples, 95))} (target ≤ 1.20×)`);
  // The first letter of each word changes the header's word count, which the page draws
  // in a frame of its own after the key's (a software painter draws both at once only at
  // a greater cost): a frame more for those keys, which the baseline has no header for.
  const wordStart = (_, i) => i > 0 && text[(i - 1) % text.length] === ' ';
  const [fullStarts, baseStarts] = [full, base].map((run) => run.samples.filter(wordStart));
  const [fullOthers, baseOthers] = [full, base].map((run) => run.samples.filter((t, i) => !wordStart(t, i)));
  console.log(`  the first letter of each word: page ${figures(fullStarts)}, baseline ${figures(baseStarts)}; ` +
    `the other keys: page ${figures(fullOthers)}, baseline ${figures(baseOthers)}, ratio p50 ${ratio(percentile(fullOthers, 50), percentile(baseOthers, 50))}, p95 ${ratio(percentile(fullOthers, 95), percentile(baseOthers, 95))}`);
  const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;
  const split = (run) => {
    const [task, script, layout, style] = parts.map((n) => mean(run.split[n]));
    return `script ${script.toFixed(1)}, layout ${layout.toFixed(1)}, style ${style.toFixed(1)}, the rest (paint, commit, hit tests, editing) ${(task - script - layout - style).toFixed(1)} ms`;
  };
  console.log(`  mean per key, whole editor page: ${split(full)}`);
  console.log(`  mean per key, bare TipTap:       ${split(base)}`);
  console.log(`  keydown to handled and laid out, whole editor page: ${figures(full.inPage)}`);
  console.log(`  keydown to handled and laid out, bare TipTap:       ${figures(base.inPage)}`);
  console.log(`  ratio page / baseline: p50 ${ratio(percentile(full.inPage, 50), percentile(base.inPage, 50))}`);

  // the empty document against a plain contenteditable in the same stylesheet
  await rig.reset();
  const { page: short } = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
  await short.evaluate(() => document.querySelector('.ProseMirror').editor.chain().focus('end').run());
  await short.evaluate(withoutScript);
  const plainContext = await rig.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const plain = await plainContext.newPage();
  await plain.goto(`${baselines.url}/plain.html`);
  await plain.focus('.ProseMirror');
  const [shortRun, plainRun] = await measure([short, plain]);
  await plainContext.close();
  await rig.closePages();
  console.log(`empty document, Chromium, ${keys} keys to each${withoutLabel}:`);
  console.log(`  keydown to handled and laid out, whole editor page:   ${figures(shortRun.inPage)}`);
  console.log(`  keydown to handled and laid out, plain contenteditable: ${figures(plainRun.inPage)}`);
  console.log(`  ratio page / baseline: p50 ${ratio(percentile(shortRun.inPage, 50), percentile(plainRun.inPage, 50))}, p95 ${ratio(percentile(shortRun.inPage, 95), percentile(plainRun.inPage, 95))} (target ≤ 2×)`);
} finally {
  baselines.close();
  closeStubSockets();
  await rig.close();
}
