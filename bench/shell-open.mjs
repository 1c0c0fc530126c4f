// Long documents opened in the desktop shell (WebKitGTK under the display
// `make bench` starts): from the click on the document's row to the first
// frame drawn after the editor holds the whole text and takes keys, and the
// longest the page's thread went without running a timer meanwhile (a
// stall). The baseline, in the same view and from the same kind of click: a
// bare TipTap editor with the app's document extensions given the same
// document with setContent. Also the two sizes the bounds must take at
// speed (400,000 and 1,990,000 characters) and a table the bounds refuse,
// from the click to the refusal shown.
//
// MIREL_APP=path runs another build of the program (to compare two builds).
import fs from 'node:fs';
import path from 'node:path';
import { build, stop } from 'esbuild';
import { ensureFakeApi } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, signInThroughShell, waitFor } from '../tests/e2e/lib/desktop.mjs';
import { DOC_EMPTY, buildDir, docFromText, frameWatch as watch, largeText, median, quick, ratio, root, sleep, wallTick, fakeControl } from './lib.mjs';

const RUNS = quick ? 1 : 3;
const binary = process.env.MIREL_APP ? path.resolve(process.env.MIREL_APP) : path.join(buildDir(), 'mirel');
if (!process.env.DISPLAY || !fs.existsSync(binary)) {
  console.log('shell open: skipped (needs a display and the built program)');
  process.exit(0);
}

const fake = await ensureFakeApi();
const ctl = fakeControl(fake.url);

const words = ['writing', 'at', 'the', 'size', 'of', 'a', 'book', 'takes', 'patience', 'and'];
// About `chars` characters of words, in paragraphs of `perParagraph` words, one a line.
function textOf(chars, perParagraph = 12) {
  const out = [];
  let n = 0;
  for (let i = 0; n < chars; i++) {
    const w = words[i % words.length] + (i % perParagraph === perParagraph - 1 ? '.\n' : ' ');
    out.push(w);
    n += w.length;
  }
  return out.join('').trimEnd();
}
// `count` words in `paragraphs` paragraphs, as a chapter of a book is written.
function wordsText(count, paragraphs) {
  return Array.from({ length: paragraphs }, (_, p) => {
    const n = Math.floor((count * (p + 1)) / paragraphs) - Math.floor((count * p) / paragraphs);
    return Array.from({ length: n }, (_, i) => words[(p + i) % words.length]).join(' ') + '.';
  }).join('\n');
}

// The bare editor, built for the page: `window.__bareOpen(doc)` mounts it over the page.
async function bareScript() {
  const dir = fs.mkdtempSync(path.join(root, 'build-bench-'));
  try {
    const entry = path.join(dir, 'bare-open.ts');
    fs.writeFileSync(entry, `import { Editor } from '@tiptap/core';
import { documentExtensions } from '@/editor';
(window as any).__bareOpen = (doc: object) => {
  const element = document.createElement('div');
  element.dataset.bareOpen = '';
  element.className = 'np-page';
  element.style.cssText = 'position:fixed;inset:40px 20%;overflow:auto;background:#fff;z-index:2147483647';
  document.body.append(element);
  const editor = new Editor({ element, extensions: documentExtensions, editorProps: { attributes: { class: 'editable', spellcheck: 'false' } } });
  editor.commands.setContent(doc);
  editor.commands.focus('start');
  (window as any).__bareEditor = editor;
};
(window as any).__bareClose = () => {
  (window as any).__bareEditor?.destroy();
  document.querySelector('[data-bare-open]')?.remove();
};
`);
    const out = await build({
      entryPoints: [entry],
      bundle: true,
      write: false,
      format: 'iife',
      alias: { '@': path.join(root, 'web') },
      define: { __MIREL_API_ORIGIN__: '"http://127.0.0.1:1"', __MIREL_WEB_ORIGIN__: '"https://mirel.app"', __MIREL_TEST_HOOKS__: 'false', 'process.env.NODE_ENV': '"production"' },
      minify: true,
      logLevel: 'error',
    });
    await stop();
    return out.outputFiles[0].text;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const editorReady = (blocks) => `() => {
  const e = document.querySelector('[data-editor-page] .ProseMirror[contenteditable="true"]');
  return !!e && e.childElementCount >= ${blocks} && document.activeElement !== null;
}`;
const bareReady = (blocks) => `() => {
  const e = document.querySelector('[data-bare-open] .ProseMirror[contenteditable="true"]');
  return !!e && e.childElementCount >= ${blocks};
}`;
const refusedReady = `() => !!document.querySelector('[data-editor-page] [role="alert"]')`;

async function openApp() {
  const app = await startDesktop({ binary });
  await app.waitForPage();
  await signInThroughShell(app, 'writer@demo.mirel.test');
  return app;
}

const row = `tr[data-doc-id="${DOC_EMPTY}"] [data-testid="doc-title"]`;

async function toList(app) {
  const back = await app.execute("return !!document.querySelector('[data-editor-page] button[aria-label=\"Documents\"]')");
  if (back) await app.click(await app.find('[data-editor-page] button[aria-label="Documents"]'));
  await app.waitForScript(`return !!document.querySelector('${row}')`, { timeout: 60000, message: 'the list' });
  // the page that left the document has let it go, so the next open is a first open again
  await waitFor(async () => {
    const holder = (await ctl(`doc/${DOC_EMPTY}`)).holder;
    return !holder || holder.state === 'released' || holder.state === 'disconnected';
  }, { timeout: 30000, interval: 200, message: 'the document let go' });
  await sleep(1500);
}

// One open of the document in the app, from the click on its row.
async function appOpen(app, ready) {
  await toList(app);
  await app.execute(watch(ready));
  const t0 = wallTick();
  await app.click(await app.find(row));
  const r = await waitFor(() => app.execute('return window.__open.done ? window.__open : null'), { timeout: 120000, interval: 100, message: 'the open document' });
  await sleep(600);
  const stall = await app.execute('return window.__open.stall');
  return { ms: r.done - t0, stall };
}

// One bare editor given the same document, from the click on a button over the list.
async function bareOpen(app, doc, blocks) {
  await toList(app);
  await app.execute(`window.__bareDoc = ${JSON.stringify(doc)};
    const b = document.createElement('button');
    b.dataset.bareStart = '';
    b.textContent = 'open';
    b.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
    b.onclick = () => window.__bareOpen(window.__bareDoc);
    document.body.append(b);`);
  await app.execute(watch(bareReady(blocks)));
  const t0 = wallTick();
  await app.click(await app.find('[data-bare-start]'));
  const r = await waitFor(() => app.execute('return window.__open.done ? window.__open : null'), { timeout: 120000, interval: 100, message: 'the bare editor' });
  await sleep(600);
  const stall = await app.execute('return window.__open.stall');
  await app.execute("window.__bareClose(); document.querySelector('[data-bare-start]').remove(); delete window.__bareDoc;");
  return { ms: r.done - t0, stall };
}

const fmt = (xs) => `${median(xs).toFixed(0)} ms (${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)})`;

try {
  const bare = await bareScript();
  console.log(`opening long documents in the desktop shell, ${RUNS} runs each (median, min–max)${process.env.MIREL_APP ? `, program ${binary}` : ''}`);
  const cases = [
    { label: '50,000 words', text: wordsText(50_000, 688) },
    { label: '50,000 words, twelve to a paragraph', text: largeText() },
    { label: '400,000 characters', text: textOf(400_000, 60) },
    ...(quick ? [] : [{ label: '1,990,000 characters', text: textOf(1_990_000, 60), runs: 1 }]),
  ];
  for (const c of cases) {
    await ctl('reset', {});
    await ctl(`doc/${DOC_EMPTY}`, { text: c.text });
    const doc = docFromText(c.text);
    const blocks = doc.content.length;
    const app = await openApp();
    try {
      await app.execute(bare);
      const [a, b] = [[], []];
      for (let i = 0; i < (c.runs ?? RUNS); i++) {
        b.push(await bareOpen(app, doc, blocks));
        a.push(await appOpen(app, editorReady(blocks)));
      }
      const [am, bm] = [a.map((r) => r.ms), b.map((r) => r.ms)];
      console.log(`  ${c.label} (${blocks} blocks): click -> editor taking keys drawn: editor page ${fmt(am)}; bare TipTap setContent, same view ${fmt(bm)}; ` +
        `ratio ${ratio(median(am), median(bm))}×`.replace('××', '×'));
      console.log(`    longest stall of the page meanwhile: editor page ${fmt(a.map((r) => r.stall))}; bare ${fmt(b.map((r) => r.stall))}`);
    } finally {
      await app.close();
    }
  }
  // a table of 30,000 cells two columns wide each: more columns than a table may have
  await ctl('reset', {});
  const wide = { type: 'table', content: Array.from({ length: 60 }, () => ({ type: 'tableRow', content: Array.from({ length: 501 }, () => ({ type: 'tableCell', attrs: { colspan: 2 }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'cell' }] }] })) })) };
  await ctl(`doc/${DOC_EMPTY}`, { doc: { type: 'doc', content: [wide] } });
  const app = await openApp();
  try {
    const r = [];
    for (let i = 0; i < RUNS; i++) r.push(await appOpen(app, refusedReady));
    console.log(`  a table the bounds refuse: click -> refusal drawn ${fmt(r.map((x) => x.ms))}; longest stall ${fmt(r.map((x) => x.stall))}`);
  } finally {
    await app.close();
  }
  console.log('targets: 50,000 words within 1.5× the bare editor, no stall over 500 ms; 400,000 characters within 2 s');
} finally {
  await fake.close();
}
