// A catalogue font in the real shell: test builds take --font-origin, so the
// catalogue, the family's CSS and its font file come from a loopback server;
// picking the family loads its face and the text is drawn in it.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { signInThroughShell, waitFor } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';
import { cssPath, faceRule, startFontServer } from '../../integration/lib/fake-fonts.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
const FAMILY = 'Test Display';
const face = fs.readFileSync(path.resolve('node_modules/@fontsource/comic-neue/files/comic-neue-latin-400-normal.woff2'));
let api;
let fonts;
let app;

useDesktop((d) => ({ api, app } = d), {
  // the document, and the catalogue with the family's CSS and face, before the program starts
  async prepare(fake) {
    await fake.control(`doc/${DOC}`, { doc: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Drawn in a catalogue font' }] }] } });
    fonts = await startFontServer();
    fonts.routes.set('/metadata/fonts', { body: ")]}'\n" + JSON.stringify({ familyMetadataList: [{ family: 'Broken Face', category: 'Serif' }, { family: FAMILY, category: 'Handwriting' }] }) });
    fonts.routes.set(cssPath('Broken Face'), { status: 503, body: 'unavailable' });
    fonts.routes.set(cssPath(FAMILY), {
      headers: { 'content-type': 'text/css' },
      body: [400, 700].map((w) => faceRule(FAMILY, 'normal', w, `${fonts.origin}/s/face.woff2`)).join(''),
    });
    fonts.routes.set('/s/face.woff2', { headers: { 'content-type': 'font/woff2' }, body: face });
    return { args: ['--automation', '--font-origin', fonts.origin] };
  },
});
after(() => fonts?.close());

test('a catalogue family picked in the shell is loaded and draws the text', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"]')`, { timeout: 30000, message: 'the document list' });
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] td`, { message: 'a click on the document row' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.click(await app.find('.ProseMirror'));
  await app.execute("document.querySelector('.ProseMirror').editor.commands.selectAll()");
  await app.click(await app.find('button[aria-label="Font"]'));
  await app.waitForScript(`return !!document.querySelector('[data-font-row="${FAMILY}"]')`, { timeout: 30000, message: 'the catalogue family in the list' });
  // a family whose stylesheet the service refuses: said in the list, the text left as it was
  await app.click(await app.find('[data-font-row="Broken Face"]'));
  await app.waitForScript(
    "return document.querySelector('[role=\"alert\"]')?.textContent === '“Broken Face” could not be loaded. Try again, or pick another font.'",
    { timeout: 30000, message: 'the failed family told' },
  );
  assert.equal(await app.execute("return document.querySelector('[data-font-value]')?.textContent"), 'Inter');
  await app.shot('desktop-font-failed');
  await app.click(await app.find(`[data-font-row="${FAMILY}"]`));
  await app.waitForScript(`return document.querySelector('[data-font-value]')?.textContent === '${FAMILY}'`, { timeout: 30000, message: 'the family picked' });
  await app.waitForScript("return !document.querySelector('[role=\"listbox\"][aria-label=\"Fonts\"]')", { message: 'the list closed' });
  const drawn = await app.execute(`
    const span = document.querySelector('.ProseMirror span[style*="font-family"]');
    return {
      text: span?.textContent,
      family: span ? getComputedStyle(span).fontFamily : null,
      loaded: document.fonts.check('16px "${FAMILY}"'),
      sheets: document.querySelectorAll('style[data-font="${FAMILY}"]').length,
    };`);
  assert.equal(drawn.text, 'Drawn in a catalogue font');
  assert.match(drawn.family, /^"?Test Display"?, cursive$/, 'the catalogue\'s "Handwriting" falls back to cursive');
  assert.equal(drawn.loaded, true, 'the face is loaded');
  assert.equal(drawn.sheets, 1);
  assert.ok(fonts.requests.some((r) => r.url === '/s/face.woff2'), 'the font file came from the loopback server');
  await app.shot('desktop-catalogue-font');
  await waitFor(async () => JSON.stringify((await api.control(`doc/${DOC}`)).doc).includes(FAMILY), { timeout: 30000, message: 'the font at the server' });
});
