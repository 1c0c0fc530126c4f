// Soak: steady scripted typing into the editor page in Chromium against the fake
// account API, with socket drops, stalled answers and refusals injected at random.
// Prints what was typed, what the server has, what the page offers as not saved,
// and the envelopes that fail verification. Needs the built page (make build).
//
//   node bench/soak.mjs            10 minutes
//   SOAK_MINUTES=2 node bench/soak.mjs
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';
import { closeStubSockets } from '../tests/e2e/lib/shell-stub.mjs';
import { checkEnvelopes } from '../tests/e2e/lib/sync-check.mjs';

const minutes = Number(process.env.SOAK_MINUTES ?? 10);
const seed = Number(process.env.SOAK_SEED ?? Date.now() % 100000);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// a small seeded generator, so a run can be repeated
let state = seed;
const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(random() * list.length)];

const words = 'the writer keeps typing while the network drops and stalls and the server refuses now and then'.split(' ');

const faults = {
  close: (c) => c('script', { action: 'close_socket', docId: DOCS.empty }),
  drop: (c) => c('script', { action: 'drop_socket', docId: DOCS.empty }),
  stall: (c) => c('script', { action: 'delay_acks', ms: 22000 }),
  slow: (c) => c('script', { action: 'delay_acks', ms: 2500 }),
  lostAnswer: (c) => c('script', { action: 'drop_acks' }),
  refuse: (c) => c('script', { action: 'reject_ops', reason: pick(['rate', 'burst', 'server_error']) }),
  refuseSocket: async (c) => {
    await c('script', { action: 'refuse_socket', times: 2 });
    await c('script', { action: 'close_socket', docId: DOCS.empty });
  },
  serverDown: async (c) => {
    await c('script', { action: 'answer', method: 'POST', path: `/docs/${DOCS.empty}/session`, status: 503, times: 2 });
    await c('script', { action: 'close_socket', docId: DOCS.empty });
  },
};

const rig = await startBrowser();
const control = async (what, body) => {
  const r = await rig.api(`/__control/${what}`, body === undefined ? {} : { method: 'POST', body });
  return r.body;
};
await rig.reset();
const app = await openEditorPage(rig, { doc: DOCS.empty });
const page = app.page;
const webLog = [];
const invoke = app.shell.invoke.bind(app.shell);
app.shell.invoke = (cmd, args) => {
  if (cmd === 'log_line') webLog.push([Date.now(), String(args?.line ?? args?.message ?? JSON.stringify(args))]);
  return invoke(cmd, args);
};
await page.click('.ProseMirror');

let typed = '';
let keys = 0;
let refusedReadOnly = 0;
// what happened when, to find the moment of any key that went missing
const timeline = [];
const injected = {};
const end = Date.now() + minutes * 60_000;
let nextFault = Date.now() + 3000 + random() * 5000;
while (Date.now() < end) {
  const word = pick(words);
  for (const ch of `${word} `) {
    // a read-only editor (overlay up, reconnecting) takes no keys: wait, as a writer would
    const editable = await page.evaluate(() => document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true');
    if (!editable) {
      await sleep(200);
      continue;
    }
    const focused = await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror'));
    if (!focused) await page.click('.ProseMirror');
    await page.keyboard.press('Control+End');
    const before = await page.evaluate(() => document.querySelector('.ProseMirror')?.textContent?.length ?? 0);
    await page.keyboard.type(ch);
    keys++;
    // the overlay came up between the look and the key: a read-only editor takes no key, in plain view
    const after = await page.evaluate(() => ({
      length: document.querySelector('.ProseMirror')?.textContent?.length ?? 0,
      editable: document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true',
    }));
    if (!after.editable && after.length === before) {
      refusedReadOnly++;
      continue;
    }
    if (process.env.SOAK_VERBOSE) timeline.push([Date.now(), 'key', typed.length, ch]);
    typed += ch;
    await sleep(60 + random() * 80);
  }
  if (Date.now() > nextFault) {
    const name = pick(Object.keys(faults));
    injected[name] = (injected[name] ?? 0) + 1;
    timeline.push([Date.now(), 'fault', name]);
    await faults[name](control).catch((e) => console.error(`fault ${name}: ${e.message}`));
    nextFault = Date.now() + 3000 + random() * 7000;
  }
}

// Let everything settle: the socket back, nothing unanswered.
await rig.api('/__control/script', { method: 'DELETE' });
const settleEnd = Date.now() + 90_000;
while (Date.now() < settleEnd) {
  const status = await page.evaluate(() => document.querySelector('[data-save-status]')?.dataset.saveStatus);
  if (status === 'synced') break;
  await sleep(500);
}

const server = await control(`doc/${DOCS.empty}`);
const barItems = await page.evaluate(() =>
  [...document.querySelectorAll('[data-unsent-item]')].map((e) => ({ why: e.querySelector('.font-medium')?.textContent ?? '', text: e.querySelector('em')?.textContent ?? '' })),
);
const bar = barItems.map((b) => b.text);
const log = await control('log');
let failing = 0;
const problems = [];
for (const s of server.sessions) {
  const check = checkEnvelopes(log.frames?.[s.id] ?? [], s.key);
  failing += check.problems.length;
  problems.push(...check.problems.slice(0, 5));
}
const applied = server.envelopes.filter((e) => e.steps.length && e.sessionId);
const mislabelled = applied.filter((e) => e.meta.src !== 'keyboard' || (e.meta.charDelta > 0 && e.meta.keyCount === 0));
const serverText = server.text.replace(/\s+/g, ' ').trim();
const barChars = bar.reduce((n, t) => n + t.replace(/\s+/g, ' ').trim().length, 0);
const typedText = typed.replace(/\s+/g, ' ').trim();
// what is neither on the server nor offered; a refusal's text is trimmed, so spaces count loosely
const lost = Math.max(0, typedText.replace(/ /g, '').length - serverText.replace(/ /g, '').length - bar.join('').replace(/\s/g, '').length);

console.log(`soak: ${minutes} min, seed ${seed}`);
console.log(`faults injected: ${JSON.stringify(injected)}`);
console.log(`characters typed: ${typedText.length} (${keys} keys)`);
console.log(`keys pressed just as the editor turned read-only (overlay up), so not typed: ${refusedReadOnly}`);
console.log(`characters on the server: ${serverText.length}`);
console.log(`characters offered in the bar: ${barChars} (${bar.length} texts)`);
// each letter typed is on the server or in the bar, once
const count = (t) => [...t.replace(/\s/g, '')].reduce((m, c) => m.set(c, (m.get(c) ?? 0) + 1), new Map());
const typedCount = count(typedText);
const keptCount = count(serverText + bar.join(''));
const differ = [...new Set([...typedCount.keys(), ...keptCount.keys()])].filter((c) => typedCount.get(c) !== keptCount.get(c));
console.log(`characters lost: ${lost}${differ.length ? ` (letters whose count differs: ${differ.join('')})` : ''}`);
console.log(`document sessions: ${server.sessions.length}, envelopes accepted: ${applied.length}`);
console.log(`envelopes failing verification: ${failing}`);
console.log(`accepted envelopes not recorded as keyboard with their keys: ${mislabelled.length}`);
console.log(`final status: ${await page.evaluate(() => document.querySelector('[data-save-status]')?.dataset.saveStatus)}`);
for (const b of barItems) console.log(`  bar: ${b.why} (${b.text.length} characters)`);
if (process.env.SOAK_VERBOSE) console.log(JSON.stringify({ typed: typedText, server: serverText, bar, timeline, webLog }, null, 1));
if (problems.length) console.log(`first problems: ${problems.join('; ')}`);
if (app.errors.length) console.log(`page errors: ${app.errors.slice(0, 5).join(' | ')}`);

closeStubSockets();
await rig.close();
