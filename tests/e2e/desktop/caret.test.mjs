// The caret drawn where the text grows, in the real shell with real X keys:
// after each character the editor inserts itself, the browser's selection sits
// inside the text node at the typed offset, and the display shows the caret at
// the text's end (not where an earlier key left it). Typed at the end of a
// paragraph, as an empty paragraph's first key, plain after bold, after an emoji,
// in a list item, beside a word the checker underlines, in the middle of a
// line, and at 20 keys a second; and in the brief of the document dialog.
//
// The drawn caret is found by its colour: the test gives the editor a magenta
// caret (nothing else on the page is magenta) and GTK a caret that does not
// blink, then reads the screen's pixels. Its column must be the one a collapsed
// range after the typed text names, moved to the screen by the web view's
// origin; inserted by the editor, it stayed on the column of the first key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const run = promisify(execFile);
const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
const SCREEN = { width: 1920, height: 1080 };

let api;
let app;
let configDir;
useDesktop((d) => ({ api, app } = d), {
  prepare: () => {
    configDir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-caret-config-'));
    fs.mkdirSync(path.join(configDir, 'gtk-3.0'));
    fs.writeFileSync(path.join(configDir, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-cursor-blink = false\n');
    process.once('exit', () => fs.rmSync(configDir, { recursive: true, force: true }));
    return { configDir };
  },
});

const xdo = async (...args) => (await run('xdotool', args.map(String), { timeout: 15000 })).stdout.trim();

// The web view's top left on the screen: the window's client area, which the view fills.
let origin = null;
async function activate() {
  const pid = await waitFor(() => app.programPid(), { message: 'the program' });
  const [win] = await waitFor(async () => {
    const w = (await xdo('search', '--onlyvisible', '--pid', pid).catch(() => '')).split('\n').filter(Boolean);
    return w.length && w;
  }, { timeout: 30000, message: 'the window' });
  await xdo('windowactivate', '--sync', win);
  // (xwininfo's absolute corner: xdotool's geometry counts the frame's title bar twice)
  const { stdout } = await run('xwininfo', ['-id', win], { timeout: 15000 });
  const corner = (axis) => Number(new RegExp(`Absolute upper-left ${axis}:\\s*(-?\\d+)`).exec(stdout)?.[1]);
  origin = { x: corner('X'), y: corner('Y') };
  assert.ok(Number.isFinite(origin.x) && Number.isFinite(origin.y), `the window's corner in ${stdout}`);
}

// The selection as the browser holds it: is it inside a text node, the block's
// text before it, and the client rectangle of the point after that text.
const caretState = () =>
  app.execute(`const s = getSelection();
    const node = s.focusNode;
    const block = (node?.nodeType === 3 ? node.parentElement : node)?.closest('p, h1, h2, h3, li > p');
    if (!block || !s.isCollapsed) return null;
    const before = document.createRange();
    before.setStart(block, 0);
    before.setEnd(node, s.focusOffset);
    // where the caret belongs, found from the text alone: after the last character before the selection
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
    let left = before.toString().length, point = null;
    for (let t = walker.nextNode(); t && !point; t = walker.nextNode()) {
      if (left <= t.length && (left > 0 || !point)) point = [t, left];
      else left -= t.length;
    }
    const at = document.createRange();
    if (point) at.setStart(...point);
    else at.setStart(block, 0);
    const rect = at.getBoundingClientRect();
    return { inText: node.nodeType === 3, node: node.nodeType === 3 ? '#text' : node.nodeName, offset: s.focusOffset,
      before: before.toString(), block: block.textContent, x: rect.x, y: rect.y, height: rect.height };`);

// The magenta caret's column and rows on the screen, or null when none is drawn.
async function drawnCaret() {
  const { stdout } = await run('import', ['-window', 'root', '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 32 << 20, timeout: 30000 });
  assert.equal(stdout.length, SCREEN.width * SCREEN.height * 3, 'a screen of 1920 × 1080');
  const columns = new Map();
  let top = Infinity;
  let bottom = -1;
  for (let i = 0; i < stdout.length; i += 3) {
    if (stdout[i] > 200 && stdout[i + 1] < 90 && stdout[i + 2] > 200) {
      const p = i / 3;
      const x = p % SCREEN.width;
      const y = Math.floor(p / SCREEN.width);
      columns.set(x, (columns.get(x) ?? 0) + 1);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  if (!columns.size) return null;
  return { columns: [...columns.keys()].sort((a, b) => a - b), top, bottom };
}

const frames = () => app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');

// The caret as the page holds it and as the screen shows it, once the block reads `block`.
async function caretAfter(block, what) {
  await app.waitForScript(`return getSelection().focusNode?.parentElement?.closest('.ProseMirror') && (${JSON.stringify(block)} === ((n) => (n.nodeType === 3 ? n.parentElement : n).closest('p, h1, h2, h3'))(getSelection().focusNode)?.textContent)`, {
    timeout: 10000,
    message: `${what}: the block to read ${JSON.stringify(block)}`,
  }).catch(async (e) => {
    throw new Error(`${e.message}; the editor holds ${JSON.stringify(await app.execute("return document.querySelector('.ProseMirror').innerHTML"))}`);
  });
  await frames();
  return { state: await caretState(), drawn: await drawnCaret() };
}

// `inText`: the selection's own form is checked too (the browser's editing may leave
// it on the paragraph beside the text, and draws its caret right all the same).
function assertCaret({ state, drawn }, before, what, { inText = true } = {}) {
  assert.ok(state, `${what}: a collapsed selection in a block`);
  assert.equal(state.before, before, `${what}: the text before the selection`);
  if (inText) assert.ok(state.inText, `${what}: the selection inside the text node, not at ${state.node} offset ${state.offset}`);
  assert.ok(drawn, `${what}: a caret drawn`);
  const want = Math.round(state.x + origin.x);
  assert.ok(drawn.columns.every((x) => Math.abs(x - want) <= 2), `${what}: the caret drawn at column ${want}, not ${drawn.columns.join(', ')}`);
  const rows = { top: Math.round(state.y + origin.y), bottom: Math.round(state.y + state.height + origin.y) };
  assert.ok(drawn.top >= rows.top - 3 && drawn.bottom <= rows.bottom + 3, `${what}: the caret drawn on rows ${rows.top}–${rows.bottom}, not ${drawn.top}–${drawn.bottom}`);
}

// Types `text` one key at a time between `before` and `after` (the block's text
// either side of the caret), checking the caret after each key.
async function typeChecked(text, { before = '', after = '', what, inText }) {
  let typed = before;
  for (const ch of text) {
    await xdo('type', '--delay', 200, '--', ch);
    typed += ch;
    assertCaret(await caretAfter(typed + after, what), typed, `${what}, after ${JSON.stringify(typed)}`, { inText });
  }
}

const key = (...keys) => xdo('key', '--clearmodifiers', ...keys);

test('the caret drawn at the text typed at it, key by key and at 20 keys a second', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await api.control(`doc/${DOC}`, { text: '' });
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'the document in the list' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.waitForScript("return document.activeElement?.classList.contains('ProseMirror')", { message: 'the focus in the editor' });
  await app.execute("const s = document.createElement('style'); s.textContent = '.ProseMirror { caret-color: #ff00ff !important; }'; document.head.append(s);");
  await activate();

  // the first key of an empty document, then on at the end of the paragraph
  await typeChecked('For co', { what: 'an empty paragraph' });
  await app.shot('caret-end-of-paragraph');

  // plain after bold: the key after the mark's end starts a text node of its own
  await key('Return');
  await key('ctrl+b');
  await typeChecked('Bo', { what: 'bold' });
  await key('ctrl+b');
  await typeChecked('ld', { before: 'Bo', what: 'plain after bold' });
  assert.match(await app.execute("return document.querySelector('.ProseMirror').innerHTML"), /<strong>Bo<\/strong>ld/);

  // a character of two code units
  await key('Return');
  await typeChecked('x😀y', { what: 'an emoji' });

  // a list item, started by its input rule
  await key('Return');
  await xdo('type', '--delay', 0, '--', '- ');
  await app.waitForScript("return !!document.querySelector('.ProseMirror ul li')", { message: 'a list item' });
  await typeChecked('item', { what: 'a list item' });
  await key('Return');
  await key('Return');

  // beside a word the checker underlines
  await typeChecked('teh ', { what: 'before the checker' });
  await app.waitForScript("return [...document.querySelectorAll('.ProseMirror .np-lint')].some((e) => e.textContent === 'teh')", { timeout: 20000, message: 'the checker\'s underline' });
  await typeChecked('is', { before: 'teh ', what: 'after an underlined word' });
  await key('Left', 'Left', 'Left');
  await typeChecked('x', { before: 'teh', after: ' is', what: 'at the end of an underlined word' });

  // in the middle of the first line
  await key('ctrl+Home');
  await key('Right', 'Right', 'Right');
  await typeChecked('ward', { before: 'For', after: ' co', what: 'mid-line' });
  await app.shot('caret-mid-line');

  // at 20 keys a second, at the end of the line
  await key('End');
  const fast = ' at twenty keys a second';
  await xdo('type', '--delay', 50, '--', fast);
  assertCaret(await caretAfter(`Forward co${fast}`, 'at 20 keys a second'), `Forward co${fast}`, 'at 20 keys a second');
  await app.shot('caret-fast');
});

test('the caret drawn at the text typed into the brief of the document dialog', async () => {
  // an admin may start a document
  await signInThroughShell(app, 'admin@demo.mirel.test');
  const newDocument = "Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === 'New document')";
  await app.waitForScript(`return !!${newDocument}`, { timeout: 30000, message: 'the New document button' });
  await app.execute(`${newDocument}.click()`);
  await app.waitForScript("return !!document.querySelector('[data-testid=document-dialog] .np-brief-input')", { timeout: 30000, message: 'the document dialog' });
  await app.execute("const s = document.createElement('style'); s.textContent = '.ProseMirror { caret-color: #ff00ff !important; }'; document.head.append(s);");
  await app.click(await app.find('.np-brief-input'));
  await app.waitForScript("return document.activeElement?.classList.contains('np-brief-input')", { message: 'the focus in the brief' });
  await activate();
  // the brief leaves typing to the browser: what counts is the caret drawn
  await typeChecked('For co', { what: 'the brief', inText: false });
  await key('ctrl+b');
  await typeChecked('mm', { before: 'For co', what: 'bold in the brief', inText: false });
  await app.shot('caret-brief');
});
