// The replay in the built page (Chromium, fake account API): time from opening
// the Replay tab to its first frame, the time per step while playing at 10x
// (interval between steps and main-thread work per step), and the page's heap.
import { startBrowser } from '../tests/e2e/lib/browser.mjs';

const INTERVIEW = '30000000-0000-4000-8000-000000000003';
const steps = process.env.BENCH_QUICK === '1' ? 100 : 400;

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const rig = await startBrowser();
try {
  await rig.reset();
  const token = await rig.signIn('editor@demo.mirel.test');
  const { page } = await rig.open(`/documents/${INTERVIEW}/review`, { token, viewport: { width: 1440, height: 1000 } });
  await page.getByRole('tab', { name: 'Replay' }).waitFor({ timeout: 60000 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  await cdp.send('HeapProfiler.collectGarbage');
  const heapBefore = await metric('JSHeapUsedSize');

  // from the tab's press until the frame of the first stop is drawn
  await page.evaluate(() => {
    window.__firstFrame = new Promise((resolve) => {
      const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.includes('Replay'));
      const t0 = performance.now();
      const seen = () => document.querySelector('[data-testid="replay-frame"]')?.childNodes.length || document.querySelector('[data-testid="replay"]');
      const observer = new MutationObserver(() => {
        if (!seen()) return;
        observer.disconnect();
        requestAnimationFrame(() => resolve(performance.now() - t0));
      });
      observer.observe(document.body, { childList: true, subtree: true });
      tab.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
      tab.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      tab.click();
    });
  });
  const firstFrame = await page.evaluate(() => window.__firstFrame);
  await page.getByTestId('replay').waitFor();
  await cdp.send('HeapProfiler.collectGarbage');
  const heapWithStates = await metric('JSHeapUsedSize');

  await page.getByRole('combobox', { name: 'Speed' }).click();
  await page.getByRole('option', { name: '10x' }).click();
  await page.evaluate(() => {
    window.__stepTimes = [];
    window.__stepAt = [];
    const replay = document.querySelector('[data-testid="replay"]');
    new MutationObserver(() => {
      window.__stepTimes.push(performance.now());
      window.__stepAt.push(Number(replay.dataset.position));
    }).observe(replay, { attributes: true, attributeFilter: ['data-position'] });
  });
  // plays `steps` steps from where the player stands: intervals and work per step
  const play = async () => {
    await page.evaluate(() => {
      window.__stepTimes = [];
      window.__stepAt = [];
    });
    const taskBefore = await metric('TaskDuration');
    await page.getByRole('button', { name: 'Play', exact: true }).click();
    // a late frame moves several steps at once: `steps` steps played, however many frames drew them
    await page.waitForFunction((n) => window.__stepAt.length > 1 && window.__stepAt.at(-1) - window.__stepAt[0] >= n, steps, { timeout: 120000 });
    const taskAfter = await metric('TaskDuration');
    await page.getByRole('button', { name: 'Pause', exact: true }).click();
    const [stamps, at] = await page.evaluate(() => [window.__stepTimes, window.__stepAt]);
    const intervals = stamps.slice(1).map((t, i) => t - stamps[i]);
    const played = at.at(-1) - at[0];
    return { intervals, rate: (played * 1000) / (stamps.at(-1) - stamps[0]), work: ((taskAfter - taskBefore) * 1000) / played };
  };
  const early = await play();
  const heapPlaying = await metric('JSHeapUsedSize');
  // near the finished text, where every frame holds about 40,000 characters
  await page.getByRole('slider').focus();
  const t0 = Date.now();
  await page.keyboard.press('End');
  await page.waitForFunction(() => document.querySelector('[data-testid="replay-step"]')?.textContent.startsWith('step 10,'), null, { timeout: 60000 });
  const toEnd = Date.now() - t0;
  await cdp.send('HeapProfiler.collectGarbage');
  const heapAll = await metric('JSHeapUsedSize');
  for (let i = 0; i < steps + 20; i++) await page.keyboard.press('ArrowLeft');
  const late = await play();
  const line = (r) =>
    `${r.rate.toFixed(1)} steps a second against the ${(1000 / 12).toFixed(1)} asked (${(r.rate / (1000 / 12)).toFixed(2)}×); between drawn frames p50 ${percentile(r.intervals, 50).toFixed(1)} ms, p95 ${percentile(r.intervals, 95).toFixed(1)} ms; main-thread work ${r.work.toFixed(2)} ms per step`;

  console.log(`replay in Chromium (${steps} steps at 10x, 12 ms per step asked)`);
  console.log(`  first frame after opening the tab: ${firstFrame.toFixed(0)} ms`);
  console.log(`  from the start: ${line(early)}`);
  console.log(`  near the end:   ${line(late)}`);
  console.log(`  jumping to the finished text (the remaining states built): ${toEnd} ms`);
  console.log(`  JS heap: ${(heapBefore / 1048576).toFixed(1)} MiB before, ${(heapWithStates / 1048576).toFixed(1)} MiB after the first frame, ${(heapPlaying / 1048576).toFixed(1)} MiB while playing, ${(heapAll / 1048576).toFixed(1)} MiB with every state built`);
} finally {
  await rig.close();
}
