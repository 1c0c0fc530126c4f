// Main-thread time per keystroke on a 50,000-word document with the whole
// editor page mounted (header figures, toolbar state, bubbles), against the
// fake account API: in Chromium (desktop stub) and, when a display and the
// built shell are there, in the desktop shell driven through WebDriver.
//
// Two figures: in Chromium the renderer's main-thread task time from just
// before a key until the page has settled (CDP TaskDuration); in both, the
// time from the key's keydown until the page has handled it, laid itself out
// and is ready for the next task (measured in the page).
import fs from 'node:fs';
import path from 'node:path';
import { startBrowser, buildDir, ensureFakeApi } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';

const quick = process.env.BENCH_QUICK === '1';
const keys = quick ? 40 : 200;
const settleMs = 60;
const text = 'the quick brown fox jumps over the lazy dog ';
const words = Array.from({ length: 50000 }, (_, i) => (i % 12 === 11 ? 'word.\n\n' : 'word')).join(' ');

// Runs in the page: every keydown is timed until a task after it, with the
// layout it caused flushed.
const keyTimer = `
  window.__keyTimes = [];
  document.addEventListener('keydown', () => {
    const t0 = performance.now();
    setTimeout(() => { void document.body.offsetHeight; window.__keyTimes.push(performance.now() - t0); }, 0);
  }, true);
`;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
const figures = (v) => `p50 ${percentile(v, 50).toFixed(2)} ms, p95 ${percentile(v, 95).toFixed(2)} ms`;

async function chromium() {
  const rig = await startBrowser();
  try {
    await rig.reset();
    await rig.api(`/__control/doc/${DOCS.empty}`, { method: 'POST', body: { text: words } });
    const { page } = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
    const count = await page.textContent('[data-figures="count"]');
    await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    for (let i = 0; i < 20; i++) await page.keyboard.type(text[i % text.length]);
    await page.waitForTimeout(500);
    await page.evaluate(keyTimer);
    const samples = [];
    for (let i = 0; i < keys; i++) {
      const before = await taskSeconds();
      await page.keyboard.type(text[i % text.length]);
      await page.waitForTimeout(settleMs);
      samples.push(((await taskSeconds()) - before) * 1000);
    }
    const inPage = await page.evaluate(() => window.__keyTimes);
    const idle = [];
    for (let i = 0; i < 20; i++) {
      const before = await taskSeconds();
      await page.waitForTimeout(settleMs);
      idle.push(((await taskSeconds()) - before) * 1000);
    }
    const after = await page.textContent('[data-figures="count"]');
    console.log(`whole editor page, 50,000 words (${count.trim()} -> ${after.trim()}), Chromium, ${keys} keys:`);
    console.log(`  main-thread task time per keystroke: ${figures(samples)} (the same ${settleMs} ms with no key: p50 ${percentile(idle, 50).toFixed(2)} ms)`);
    console.log(`  keydown to handled and laid out: ${figures(inPage)}`);
  } finally {
    await rig.close();
  }
}

async function desktop() {
  if (!process.env.DISPLAY || !fs.existsSync(path.join(buildDir(), 'mirel'))) {
    console.log('desktop shell: skipped (no display or no built shell)');
    return;
  }
  const { startDesktop, waitFor } = await import('../tests/e2e/lib/desktop.mjs');
  const api = await ensureFakeApi();
  const control = (route, body) =>
    fetch(`${api.url}/__control/${route}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  await control('reset', {});
  await control(`doc/${DOCS.empty}`, { text: words });
  const app = await startDesktop();
  try {
    await app.waitForPage();
    await app.invoke('api_call', { method: 'POST', path: '/auth/login', body: { email: 'writer@demo.mirel.test', password: 'demo-password-1' } });
    await app.execute("localStorage.setItem('mirel.token', 'desktop'); location.reload();");
    await app.waitForPage();
    await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOCS.empty}"]')`, { timeout: 30000, message: 'the list' });
    await waitFor(async () => {
      try {
        await app.click(await app.find(`tr[data-doc-id="${DOCS.empty}"] td`));
        return true;
      } catch {
        return false;
      }
    }, { timeout: 30000, message: 'the row' });
    await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 60000, message: 'an editable editor' });
    await app.execute("document.querySelector('.ProseMirror').editor.commands.focus('end')");
    const editor = await app.find('.ProseMirror');
    for (let i = 0; i < 20; i++) await app.sendKeys(editor, text[i % text.length]);
    await app.execute(keyTimer);
    for (let i = 0; i < keys; i++) await app.sendKeys(editor, text[i % text.length]);
    await waitFor(async () => (await app.execute('return window.__keyTimes.length')) >= keys, { message: 'every key timed' });
    const times = await app.execute('return window.__keyTimes');
    console.log(`whole editor page, 50,000 words, desktop shell (WebKitGTK), ${keys} keys:`);
    console.log(`  keydown to handled and laid out: ${figures(times)}`);
  } finally {
    await app.close();
    await api.close();
  }
}

await chromium();
await desktop();
