// The checker on a 1,000-paragraph document in Chromium (desktop stub bridge,
// fake account API): the check requests and their bytes (sent and answered)
// on open and after one keystroke, and the main-thread time the checker adds
// per keystroke: the renderer's task time from a key until its check has been
// answered and placed, with the checker working against the same with the
// checker switched off by the server ("not_configured").
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage, until } from '../tests/e2e/lib/editor-page.mjs';
import { closeStubSockets } from '../tests/e2e/lib/shell-stub.mjs';

const quick = process.env.BENCH_QUICK === '1';
const keys = quick ? 5 : 20;
const DOC = DOCS.empty;
const windowMs = 1200;
const content = Array.from({ length: 1000 }, (_, i) => ({
  type: 'paragraph',
  content: [{ type: 'text', text: `Paragraph ${i}: we recieve the report on time and read it the the same day.` }],
}));

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// Counts the page's check calls through the stub shell: requests, bytes sent and answered.
function countChecks(app) {
  const tally = { requests: 0, sent: 0, answered: 0 };
  const invoke = app.shell.invoke.bind(app.shell);
  app.shell.invoke = async (cmd, args) => {
    const answer = await invoke(cmd, args);
    if (cmd === 'api_call' && /\/check$/.test(args.path)) {
      tally.requests++;
      tally.sent += Buffer.byteLength(JSON.stringify(args.body));
      tally.answered += Buffer.byteLength(JSON.stringify(answer));
    }
    return answer;
  };
  return tally;
}

const rig = await startBrowser();
async function run(checkerOn) {
  await rig.reset();
  await rig.api(`/__control/doc/${DOC}`, { method: 'POST', body: { doc: { type: 'doc', content } } });
  if (!checkerOn) await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/docs/${DOC}/check`, status: 200, body: { unavailable: 'not_configured' }, times: 'always' } });
  const app = await openEditorPage(rig, { doc: DOC, viewport: { width: 1440, height: 900 } });
  const tally = countChecks(app);
  const { page } = app;
  const lines = () => app.calls.filter((c) => c.cmd === 'log_line' && /"lint(: | unavailable)/.test(JSON.stringify(c.args))).length;
  await until(() => lines() >= 1, 'the first check', 60000);
  const onOpen = { ...tally, underlines: await page.locator('.np-lint').count() };
  await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.focus('end'));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const samples = [];
  let oneKey = null;
  for (let i = 0; i < keys; i++) {
    const before = { ...tally };
    const logged = lines();
    const t0 = await taskSeconds();
    const started = Date.now();
    await page.keyboard.type('x');
    // the same window either way: past the debounce, and on, until the key's check was answered and placed
    if (checkerOn) await until(() => lines() > logged, 'the check after a key', 20000);
    await page.waitForTimeout(Math.max(50, windowMs - (Date.now() - started)));
    samples.push(((await taskSeconds()) - t0) * 1000);
    if (i === 0) oneKey = { requests: tally.requests - before.requests, sent: tally.sent - before.sent, answered: tally.answered - before.answered };
  }
  await rig.closePages();
  return { onOpen, oneKey, samples };
}

try {
  const on = await run(true);
  const off = await run(false);
  const p = (v, q) => percentile(v, q).toFixed(2);
  console.log(`1,000 paragraphs, Chromium, ${keys} keys each measured over ${windowMs} ms (its check included):`);
  console.log(`  on open: ${on.onOpen.requests} check requests, ${on.onOpen.sent} bytes sent, ${on.onOpen.answered} bytes answered, ${on.onOpen.underlines} underlines`);
  console.log(`  after one keystroke: ${on.oneKey.requests} request(s), ${on.oneKey.sent} bytes sent, ${on.oneKey.answered} bytes answered`);
  console.log(`  main-thread task time per key and its check, checker on:  p50 ${p(on.samples, 50)} ms, p95 ${p(on.samples, 95)} ms`);
  console.log(`  the same with the checker off (not_configured):         p50 ${p(off.samples, 50)} ms, p95 ${p(off.samples, 95)} ms`);
  console.log(`  added by the checker per keystroke: p50 ${(percentile(on.samples, 50) - percentile(off.samples, 50)).toFixed(2)} ms`);
} finally {
  closeStubSockets();
  await rig.close();
}
