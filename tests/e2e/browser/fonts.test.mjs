// The font picker in Chromium with the desktop stub: the shell's catalogue
// joins the built-in fonts, a catalogue family is loaded through font_css
// before it applies, and a family whose CSS cannot be had leaves the text alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, para, seedDoc, serverDoc, text, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const DOC = DOCS.empty;
const face = fs.readFileSync(path.resolve('node_modules/@fontsource/comic-neue/files/comic-neue-latin-400-normal.woff2')).toString('base64');
const css = (family) =>
  [400, 700].map((w) => `@font-face { font-family: '${family}'; font-style: normal; font-weight: ${w}; src: url(data:font/woff2;base64,${face}) format('woff2'); }`).join('\n');
// the catalogue, spelt as the public one is: a family named like a built-in one,
// 1,500 more, and one whose CSS fails
const catalogue = [{ family: 'Inter', category: 'Sans Serif' }, { family: 'Broken Face', category: 'Serif' }, { family: 'Test Display', category: 'Handwriting' }];
for (let i = 0; i < 1500; i++) catalogue.push({ family: `Family ${String(i).padStart(4, '0')}`, category: 'Serif' });

function serveFonts(app) {
  const invoke = app.shell.invoke.bind(app.shell);
  app.shell.invoke = async (cmd, args) => {
    if (cmd === 'font_catalogue') return catalogue;
    if (cmd === 'font_css') {
      app.shell.calls.push({ cmd, args });
      if (args.family === 'Broken Face') throw new Error('HTTP status server error (503)');
      return css(args.family);
    }
    return invoke(cmd, args);
  };
}

test('a catalogue family is loaded through the shell and applies to the selection', async () => {
  await seedDoc(rig, DOC, para(text('Drawn in a catalogue font')));
  const app = await openEditorPage(rig, { doc: DOC, viewport: { width: 1280, height: 800 } });
  serveFonts(app);
  const { page } = app;
  await page.click('.ProseMirror');
  await page.keyboard.press('Control+A');
  await page.getByRole('button', { name: 'Font' }).click();
  const list = page.getByRole('listbox', { name: 'Fonts' });
  await list.locator('[data-font-row="Family 0000"]').waitFor();
  assert.equal(await list.getByRole('option').count(), 120);
  assert.equal(await list.getByRole('option', { name: /^Inter/ }).count(), 1, 'Inter is listed once, as the built-in font');
  await page.getByText(`${1500 + 11 + 2 - 120} more - search to narrow.`).waitFor();
  // previews: only the first rows shown, each family asked for once
  const asked = () => app.calls.filter((c) => c.cmd === 'font_css').map((c) => c.args.family);
  const firstRows = ['Broken Face', 'Test Display', ...Array.from({ length: 11 }, (_, i) => `Family ${String(i).padStart(4, '0')}`)];
  await until(() => asked().length >= firstRows.length, 'the previews');
  await screenshot(page, 'font-picker');

  await page.keyboard.type('broken');
  await list.locator('[data-font-row="Broken Face"]').click();
  await until(() => asked().filter((f) => f === 'Broken Face').length === 2, 'the second try');
  assert.equal(await list.isVisible(), true, 'the list stays open');
  const failure = page.getByRole('alert').filter({ hasText: '“Broken Face” could not be loaded. Try again, or pick another font.' });
  await failure.waitFor();
  assert.equal(await list.locator('[data-font-row="Broken Face"] [aria-label="Loading"]').count(), 0, 'no spinner left behind');
  await screenshot(page, 'font-picker-failed');
  await page.fill('input[aria-label="Search fonts"]', 'zzz');
  await page.getByText('Nothing matches “zzz”.').waitFor();

  await page.fill('input[aria-label="Search fonts"]', 'test disp');
  await list.locator('[data-font-row="Test Display"]').click();
  await list.waitFor({ state: 'detached' });
  assert.equal(await failure.count(), 0, 'the next pick clears it');
  await until(() => page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), 'the text focused again');
  assert.equal(await page.locator('[data-font-value]').textContent(), 'Test Display');
  const drawn = await page.evaluate(() => {
    const span = document.querySelector('.ProseMirror span[style*="font-family"]');
    return { family: getComputedStyle(span).fontFamily, loaded: document.fonts.check('16px "Test Display"') };
  });
  assert.deepEqual(drawn, { family: '"Test Display", cursive', loaded: true });
  // the first 24 rows were previewed, and no more than those: the two failed tries, the rest once
  assert.deepEqual(asked().sort(), [...firstRows, 'Broken Face'].sort());
  const state = await until(async () => {
    const s = await serverDoc(rig, DOC);
    return JSON.stringify(s.doc).includes('Test Display') ? s : null;
  }, 'the font at the server');
  assert.equal(state.doc.content[0].content[0].marks[0].attrs.fontFamily, "'Test Display', cursive");
});
