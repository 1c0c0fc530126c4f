// Screens at real size in the desktop shell (WebKitGTK under the display `make
// bench` starts), each figure beside its baseline from the same run and view:
// - version history of the long interview (#3, about 10,000 versions): the panel
//   opening, a version's preview and Escape back to the text, each from the click
//   or key to the first frame drawn with the result, against drawing as many plain
//   rows as the panel draws, and for the panel and the preview also against those
//   rows drawn once the same account API answer came through the shell (there is
//   no list or version without it);
// - typing in the brief of the New document dialog at 20 keys a second, keydown to
//   the window's draw that shows the key, against a plain contenteditable in the
//   same dialog and one over the document list with no dialog open; and whether
//   the last keys reach the screen as soon after their X press as the first;
// - the replay at 10x: steps a second against the 1000 / 12 that 12 ms a step means.
//
// MIREL_APP=path runs another build of the program (to compare two builds);
// BENCH_ONLY=versions, brief or replay runs that part alone.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ensureFakeApi } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, signInThroughShell, waitFor } from '../tests/e2e/lib/desktop.mjs';
import { buildDir, frameWatch, markShown, median, ms, percentile, probeScript, quick, ratio, sleep, summary, typeX, wallTick, fakeControl } from './lib.mjs';

const INTERVIEW = '30000000-0000-4000-8000-000000000003';
const RUNS = quick ? 1 : 3;
const binary = process.env.MIREL_APP ? path.resolve(process.env.MIREL_APP) : path.join(buildDir(), 'mirel');
if (!process.env.DISPLAY || !fs.existsSync(binary)) {
  console.log('shell screens: skipped (needs a display and the built program)');
  process.exit(0);
}

const fake = await ensureFakeApi();
const ctl = fakeControl(fake.url);
const traceDir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-shell-screens-'));
let traces = 0;

async function openApp(email) {
  const trace = path.join(traceDir, `trace-${++traces}.txt`);
  const app = await startDesktop({ binary, env: { MIREL_TEST_SEND_TRACE: trace } });
  app.trace = () => (fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8') : '');
  await app.waitForPage();
  await signInThroughShell(app, email);
  return app;
}

// The interview from the document list: its editor, or its review page.
async function openInterview(app, review) {
  const row = `tr[data-doc-id="${INTERVIEW}"]`;
  await app.waitForScript(`return !!document.querySelector('${row}')`, { timeout: 60000, message: 'the list' });
  await app.click(await app.find(review ? `${row} button[aria-label="Review how this was written"]` : `${row} [data-testid="doc-title"]`));
}

// From a click on `css` (or an X key) to the first frame drawn once `ready` holds.
async function timed(app, ready, act) {
  await app.execute(frameWatch(ready));
  const t0 = wallTick();
  await act();
  const r = await waitFor(() => app.execute('return window.__open.done ? window.__open : null'), { timeout: 60000, interval: 50, message: 'the screen' });
  await sleep(600);
  return { ms: r.done - t0, stall: await app.execute('return window.__open.stall') };
}
const click = (app, css) => async () => app.click(await app.find(css));
// a real X key press
const xkey = (key) => () =>
  new Promise((resolve, reject) => {
    const p = spawn('xdotool', ['key', key], { stdio: 'ignore' });
    p.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xdotool key ${key} failed`))));
  });

// A marked element found by its text, for the driver to click.
const mark = (app, selector, text, name) =>
  app.execute(`const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)});
    if (el) el.setAttribute('data-bench', ${JSON.stringify(name)}); return !!el;`);

// Plain rows in the same view: as many as the panel drew, two lines of text each;
// with `fetch`, drawn once that account API answer came through the shell's
// api_call (and the bridge's JSON.parse of it), as the panel's and the preview's do.
async function plainRows(app, count, fetch) {
  await app.execute(`const b = document.createElement('button');
    b.dataset.benchRows = '';
    b.textContent = 'rows';
    b.style.cssText = 'position:fixed;left:0;bottom:0;z-index:2147483647';
    b.onclick = async () => {
      const path = ${JSON.stringify(fetch ?? null)};
      if (path) await window.__MIREL__.core.invoke('api_call', { method: 'GET', path, body: null });
      const box = document.createElement('div');
      box.dataset.plainRows = '';
      box.style.cssText = 'position:fixed;right:0;top:100px;width:18rem;bottom:0;overflow:auto;background:#fff;z-index:2147483646';
      for (let i = 0; i < ${count}; i++) {
        const row = document.createElement('div');
        row.style.cssText = 'padding:8px 10px;font-size:14px';
        row.innerHTML = '<div>' + (i % 12 + 1) + ':0' + (i % 10) + ' PM</div><div style="font-size:12px">Wren Writer · ' + (i * 37) + ' chars</div>';
        box.append(row);
      }
      document.body.append(box);
    };
    document.body.append(b);`);
  const r = await timed(app, `() => !!document.querySelector('[data-plain-rows]')`, click(app, '[data-bench-rows]'));
  await app.execute("document.querySelector('[data-plain-rows]').remove(); document.querySelector('[data-bench-rows]').remove();");
  return r;
}

// How many versions the interview has, as the fake lists them.
async function versionCount() {
  const login = await fetch(`${fake.url}/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email: 'editor@demo.mirel.test', password: 'demo-password-1' }) }).then((r) => r.json());
  const list = await fetch(`${fake.url}/docs/${INTERVIEW}/versions`, { headers: { authorization: `Bearer ${login.accessToken}` } }).then((r) => r.json());
  return list.versions.length;
}

async function versions() {
  const total = await versionCount();
  const app = await openApp('editor@demo.mirel.test');
  try {
    await openInterview(app, false);
    await app.waitForScript("return (document.querySelector('[data-editor-page] .ProseMirror')?.childElementCount ?? 0) > 5", { timeout: 60000, message: 'the interview' });
    await sleep(2000);
    const [panel, preview, back, plain, plainAll, plainList, plainVersion] = [[], [], [], [], [], [], []];
    let rows = 0;
    let reach = null;
    let previewed = null;
    for (let i = 0; i < RUNS; i++) {
      panel.push(await timed(app, "() => document.querySelectorAll('[data-version-panel] [data-version]').length > 0", click(app, 'button[aria-label="Version history"]')));
      rows = await app.execute("return document.querySelectorAll('[data-version-panel] [data-version]').length");
      previewed = await app.execute("return document.querySelector('[data-version-panel] [data-version]:nth-child(3)').dataset.version");
      // the version's own blocks (it has over a hundred), not the empty paragraph of an editor not yet given it
      preview.push(await timed(app, "() => (document.querySelector('[data-version-preview] .ProseMirror')?.childElementCount ?? 0) > 5",
        click(app, '[data-version-panel] [data-version]:nth-child(3) button')));
      back.push(await timed(app, `() => !document.querySelector('[data-version-preview]') && !!document.querySelector('[data-editor-page] .ProseMirror')?.offsetParent`, xkey('Escape')));
      if (!reach) {
        const current = await app.execute(`const box = document.querySelector('[data-version-panel] .overflow-y-auto');
          const current = document.querySelector('[data-version-panel] [data-version]')?.textContent.includes('Current');
          box.scrollTop = box.scrollHeight;
          return current;`);
        // drawn once the list has heard the scroll, however busy the machine
        const first = await waitFor(() => app.execute("return !!document.querySelector('[data-version-panel] [data-version=\"0\"]')"), { timeout: 5000, interval: 50, message: 'the oldest row' }).catch(() => false);
        reach = { current, first };
      }
      await app.click(await app.find('button[aria-label="Version history"]'));
      await sleep(800);
      plain.push(await plainRows(app, rows));
      plainAll.push(await plainRows(app, total));
      plainList.push(await plainRows(app, rows, `/docs/${INTERVIEW}/versions`));
      plainVersion.push(await plainRows(app, rows, `/docs/${INTERVIEW}/at?version=${previewed}`));
    }
    return { panel, preview, back, plain, plainAll, plainList, plainVersion, rows, total, reach };
  } finally {
    await app.close();
  }
}

// Keys at 20 a second: keydown to the window's draw that showed each key, and the
// X key's press to that draw (a page that falls behind takes each keydown late).
async function typeInto(app, text) {
  await app.execute(`window.__probe = undefined; return ${probeScript()}`);
  const sent = await typeX(text, 20);
  await waitFor(async () => (await app.execute('return window.__probe.keys.filter((k) => k.painted).length')) >= text.length, { timeout: 60000, message: 'every key drawn' });
  await sleep(500);
  const probe = await app.execute('return window.__probe');
  markShown(probe.keys, app.trace());
  const shown = probe.keys.map((k) => k.shown ?? k.painted);
  return {
    delays: probe.keys.map((k, i) => shown[i] - k.down).filter(Number.isFinite),
    fromKey: probe.keys.map((k, i) => shown[i] - sent[i]).filter(Number.isFinite),
  };
}

async function brief() {
  // a hundred keys: a p95 that a few slow frames on a busy machine do not make alone
  const text = 'a brief for the launch piece that readers need to see and for whom it is written '.repeat(2).slice(0, quick ? 30 : 100);
  const app = await openApp('admin@demo.mirel.test');
  try {
    await app.waitForScript("return !!document.querySelector('tr[data-doc-id]')", { timeout: 60000, message: 'the list' });
    await sleep(1500);
    // a plain contenteditable over the list, with no dialog open
    await app.execute(`const d = document.createElement('div');
      d.contentEditable = 'true';
      d.className = 'np-brief-input';
      d.dataset.plain = '';
      d.style.cssText = 'position:fixed;left:30%;right:30%;top:200px;min-height:120px;background:#fff;z-index:2147483647;outline:none';
      d.innerHTML = '<p><br></p>';
      document.body.append(d);`);
    await app.click(await app.find('[data-plain]'));
    await sleep(300);
    const bare = await typeInto(app, text);
    await app.execute("document.querySelector('[data-plain]').remove()");
    await mark(app, 'button', 'New document', 'new');
    await app.click(await app.find('[data-bench="new"]'));
    await app.waitForScript("return !!document.querySelector('.np-brief-input[contenteditable]')", { timeout: 30000, message: 'the brief editor' });
    await sleep(1000);
    // the baseline in the same dialog, beside the brief: the dialog keeps the focus within it
    await app.execute(`const box = document.createElement('div');
      box.className = 'rounded-md border border-input';
      box.dataset.plain = '';
      box.innerHTML = '<div class="np-brief-input" contenteditable="true"><p><br></p></div>';
      document.querySelector('[data-testid="brief-editor"]').before(box);`);
    await app.click(await app.find('[data-plain] [contenteditable]'));
    await sleep(300);
    const plain = await typeInto(app, text);
    await app.execute("document.querySelector('[data-plain]').remove()");
    await sleep(300);
    await app.click(await app.find('.np-brief-input'));
    await sleep(300);
    const page = await typeInto(app, text);
    const typed = await app.execute("return document.querySelector('.np-brief-input').textContent");
    return { page, plain, bare, keys: text.length, equal: typed === text };
  } finally {
    await app.close();
  }
}

async function replay() {
  const app = await openApp('editor@demo.mirel.test');
  try {
    await openInterview(app, true);
    await app.waitForScript("return [...document.querySelectorAll('[role=\"tab\"]')].some((t) => t.textContent.includes('Replay'))", { timeout: 60000, message: 'the review page' });
    await mark(app, '[role="tab"]', 'Replay', 'tab');
    await app.click(await app.find('[data-bench="tab"]'));
    await app.waitForScript("return !!document.querySelector('[data-testid=\"replay\"]')", { timeout: 60000, message: 'the replay' });
    await app.click(await app.find('button[aria-label="Speed"]'));
    await app.waitForScript("return [...document.querySelectorAll('[role=\"option\"]')].some((o) => o.textContent.trim() === '10x')", { timeout: 10000, message: 'the speeds' });
    await mark(app, '[role="option"]', '10x', 'fast');
    await app.click(await app.find('[data-bench="fast"]'));
    await sleep(1000);
    const rates = [];
    // the player's Play / Pause button, pressed until the player says it plays (or not)
    const playing = async (on) => {
      await waitFor(async () => {
        if ((await app.execute("return document.querySelector('[data-testid=\"replay\"]').dataset.playing")) === String(on)) return true;
        await app.click(await app.find(`button[aria-label="${on ? 'Play' : 'Pause'}"]`)).catch(() => {});
        return false;
      }, { timeout: 20000, interval: 300, message: on ? 'the replay playing' : 'the replay paused' });
    };
    for (let i = 0; i < RUNS; i++) {
      await playing(true);
      await sleep(500);
      const read = () => app.execute("return { at: performance.timeOrigin + performance.now(), p: Number(document.querySelector('[data-testid=\"replay\"]').dataset.position) }");
      const a = await read();
      await sleep(quick ? 2000 : 4000);
      const b = await read();
      await playing(false);
      await sleep(500);
      rates.push(((b.p - a.p) * 1000) / (b.at - a.at));
    }
    return { rates };
  } finally {
    await app.close();
  }
}

const fmt = (xs) => `${median(xs).toFixed(0)} ms (${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)})`;
try {
  await ctl('reset', {});
  console.log(`screens at real size in the desktop shell, ${RUNS} runs each (median, min–max)${process.env.MIREL_APP ? `, program ${binary}` : ''}`);
  const v = process.env.BENCH_ONLY && process.env.BENCH_ONLY !== "versions" ? null : await versions();
  if (v) {
  const base = median(v.plain.map((r) => r.ms));
  const baseAll = median(v.plainAll.map((r) => r.ms));
  console.log(`  version history of #3, ${v.total} versions, ${v.rows} rows drawn (those in view); baselines, same view: as many plain rows as the panel draws ${fmt(v.plain.map((r) => r.ms))}, ` +
    `a plain row for every version ${fmt(v.plainAll.map((r) => r.ms))}`);
  // the panel and the preview each wait for an account API answer that the plain rows do not
  const fetched = { panel: median(v.plainList.map((r) => r.ms)), preview: median(v.plainVersion.map((r) => r.ms)) };
  console.log(`    baselines with the same fetch: the plain rows drawn once the list answer (${v.total} versions) came through the shell's api_call ${fmt(v.plainList.map((r) => r.ms))}, ` +
    `once the previewed version's answer came ${fmt(v.plainVersion.map((r) => r.ms))}`);
  for (const [label, rs, same] of [['panel opened', v.panel, fetched.panel], ['a version previewed', v.preview, fetched.preview], ['Escape back to the text', v.back, null]]) {
    const m = rs.map((r) => r.ms);
    const fair = same === null ? '' : `, to the rows drawn after the same fetch ${ratio(median(m), same)}`;
    console.log(`    ${label}: ${fmt(m)}; ratio to the rows drawn ${ratio(median(m), base)}${fair}, to a row for every version ${ratio(median(m), baseAll)} (targets: within 3× and under 1000 ms); longest stall ${fmt(rs.map((r) => r.stall))}`);
  }
  console.log(`    the newest row marked Current: ${v.reach?.current ? 'yes' : 'NO'}; the oldest version (0) reached by scrolling: ${v.reach?.first ? 'yes' : 'NO'}`);
  }
  const only = process.env.BENCH_ONLY;
  const b = only && only !== 'brief' ? null : await brief();
  if (b) {
    const p95 = (r) => percentile(r.delays, 95);
    const p50 = (r) => percentile(r.delays, 50);
    // the first and the last ten keys, from the X key's press: equal when typing keeps up
    const ends = (r) => [median(r.fromKey.slice(0, 10)), median(r.fromKey.slice(-10))];
    const [first, last] = ends(b.page);
    console.log(`  the brief editor of the New document dialog, ${b.keys} keys at 20 a second, keydown -> key on screen`);
    console.log(`    brief editor: ${summary(b.page.delays)}`);
    console.log(`    baseline, a plain contenteditable in the same dialog: ${summary(b.plain.delays)}; ratio brief / it p50 ${ratio(p50(b.page), p50(b.plain))}, p95 ${ratio(p95(b.page), p95(b.plain))} (target: p95 within 2×)`);
    console.log(`    baseline, a plain contenteditable over the list, no dialog open: ${summary(b.bare.delays)}; ratio brief / it p50 ${ratio(p50(b.page), p50(b.bare))}, p95 ${ratio(p95(b.page), p95(b.bare))}`);
    console.log(`    keeping up, X key -> on screen, median of the first and of the last ten keys: brief ${ms(first)} and ${ms(last)}, ratio last / first ${ratio(last, first)}; ` +
      `plain in the dialog ${ends(b.plain).map(ms).join(' and ')}; no dialog ${ends(b.bare).map(ms).join(' and ')}; text as typed: ${b.equal ? 'yes' : 'NO'}`);
  }
  const r = only && only !== 'replay' ? null : await replay();
  if (r) {
  const nominal = 1000 / 12;
  console.log(`  the replay of #3 at 10x: ${median(r.rates).toFixed(1)} steps a second (${Math.min(...r.rates).toFixed(1)}–${Math.max(...r.rates).toFixed(1)}); nominal ${nominal.toFixed(1)}; ratio ${ratio(median(r.rates), nominal)} (target: at least 0.90×)`);
  }
} finally {
  await fake.close();
  fs.rmSync(traceDir, { recursive: true, force: true });
}
