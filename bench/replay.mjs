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
    const replay = document.querySelector('[data-testid="replay"]');
    new MutationObserver(() => window.__stepTimes.push(performance.now())).observe(replay, { attributes: true, attributeFilter: ['data-position'] });
  });
  const taskBefore = await metric('TaskDuration');
  await page.getByRole('button', { name: 'Play', exact: true }).click();
  await page.waitForFunction((n) => window.__stepTimes.length >= n, steps, { timeout: 120000 });
  const taskAfter = await metric('TaskDuration');
  await page.getByRole('button', { name: 'Pause', exact: true }).click();
  const stamps = await page.evaluate(() => window.__stepTimes);
  const intervals = stamps.slice(1).map((t, i) => t - stamps[i]);
  const heapPlaying = await metric('JSHeapUsedSize');

  console.log(`replay in Chromium (${steps} steps at 10x, 12 ms per step asked)`);
  console.log(`  first frame after opening the tab (states built): ${firstFrame.toFixed(0)} ms`);
  console.log(`  interval between steps: p50 ${percentile(intervals, 50).toFixed(1)} ms, p95 ${percentile(intervals, 95).toFixed(1)} ms`);
  console.log(`  main-thread work per step: ${(((taskAfter - taskBefore) * 1000) / stamps.length).toFixed(2)} ms`);
  console.log(`  JS heap: ${(heapBefore / 1048576).toFixed(1)} MiB before, ${(heapWithStates / 1048576).toFixed(1)} MiB with the states, ${(heapPlaying / 1048576).toFixed(1)} MiB while playing`);
} finally {
  await rig.close();
}
