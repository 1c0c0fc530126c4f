// Main-thread time per keystroke on a 50,000-word document with the whole
// editor page mounted (header figures, toolbar state, bubbles), in Chromium
// against the fake account API with the desktop stub. The figure is the
// renderer's main-thread task time (CDP Performance.getMetrics TaskDuration)
// from just before a key is pressed until the page has settled after it.
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';

const quick = process.env.BENCH_QUICK === '1';
const keys = quick ? 40 : 200;
const settleMs = 60;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const rig = await startBrowser();
try {
  await rig.reset();
  const words = Array.from({ length: 50000 }, (_, i) => (i % 12 === 11 ? 'word.\n\n' : 'word')).join(' ');
  await rig.api(`/__control/doc/${DOCS.empty}`, { method: 'POST', body: { text: words } });
  const { page } = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
  const count = await page.textContent('[data-figures="count"]');
  await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;

  const text = 'the quick brown fox jumps over the lazy dog ';
  for (let i = 0; i < 20; i++) await page.keyboard.type(text[i % text.length]);
  await page.waitForTimeout(500);
  const samples = [];
  for (let i = 0; i < keys; i++) {
    const before = await taskSeconds();
    await page.keyboard.type(text[i % text.length]);
    await page.waitForTimeout(settleMs);
    samples.push(((await taskSeconds()) - before) * 1000);
  }
  // the same wait with no key: the page's idle cost, subtracted from nothing but printed beside
  const idle = [];
  for (let i = 0; i < 20; i++) {
    const before = await taskSeconds();
    await page.waitForTimeout(settleMs);
    idle.push(((await taskSeconds()) - before) * 1000);
  }
  const after = await page.textContent('[data-figures="count"]');
  console.log(
    `main-thread time per keystroke, whole editor page, 50,000 words (${count.trim()} -> ${after.trim()}), Chromium: ` +
      `p50 ${percentile(samples, 50).toFixed(2)} ms, p95 ${percentile(samples, 95).toFixed(2)} ms ` +
      `(${keys} keys; idle ${settleMs} ms window: p50 ${percentile(idle, 50).toFixed(2)} ms)`,
  );
} finally {
  await rig.close();
}
