// Screenshots of the editor page's sheet, to compare its edge between two
// builds: in Chromium (the built page, and the same page with the previous
// blurred shadow put back) and in the desktop shell (this build, and the
// program given as MIREL_BEFORE). Writes build/screenshots/sheet-*.png.
//   node bench/sheet-screenshots.mjs   (with a display and the fake API up)
import path from 'node:path';
import fs from 'node:fs';
import { startBrowser } from '../tests/e2e/lib/browser.mjs';
import { DOCS, openEditorPage } from '../tests/e2e/lib/editor-page.mjs';
import { closeStubSockets } from '../tests/e2e/lib/shell-stub.mjs';
import { startDesktop, signInThroughShell } from '../tests/e2e/lib/desktop.mjs';
import { buildDir, sleep } from './lib.mjs';

const OLD_SHADOW = '.np-page { box-shadow: 0 1px 2px #171a210a, 0 8px 24px -12px #171a2114 !important; }';
const dir = path.join(buildDir(), 'screenshots');
fs.mkdirSync(dir, { recursive: true });
const words = 'A short paragraph on the sheet, to see its edge against the page.';

const rig = await startBrowser();
try {
  await rig.reset();
  const { page } = await openEditorPage(rig, { viewport: { width: 1440, height: 900 } });
  await page.click('.ProseMirror');
  await page.keyboard.type(words);
  for (const [name, css] of [['after', null], ['before', OLD_SHADOW]]) {
    const tag = css ? await page.addStyleTag({ content: css }) : null;
    await sleep(300);
    await page.screenshot({ path: path.join(dir, `sheet-${name}-chromium.png`) });
    const box = await page.locator('.np-page').boundingBox();
    await page.screenshot({ path: path.join(dir, `sheet-${name}-chromium-edge.png`), clip: { x: box.x - 24, y: box.y + box.height - 80, width: 360, height: 120 } });
    if (tag) await tag.evaluate((el) => el.remove());
  }
} finally {
  closeStubSockets();
  await rig.close();
}

for (const [name, binary] of [['after', path.join(buildDir(), 'mirel')], ['before', process.env.MIREL_BEFORE]]) {
  if (!binary || !fs.existsSync(binary) || !process.env.DISPLAY) continue;
  await fetch(`${process.env.MIREL_FAKE_API ?? 'http://127.0.0.1:8787'}/__control/reset`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
  const app = await startDesktop({ binary });
  try {
    await app.waitForPage();
    await signInThroughShell(app, 'writer@demo.mirel.test');
    const row = `tr[data-doc-id="${DOCS.empty}"] [data-testid="doc-title"]`;
    await app.waitForScript(`return !!document.querySelector('${row}')`, { timeout: 60000 });
    await app.click(await app.find(row));
    await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 60000 });
    await app.sendKeys(await app.find('.ProseMirror'), words);
    await sleep(1500);
    await app.screenshot(path.join(dir, `sheet-${name}-shell.png`));
  } finally {
    await app.close();
  }
}
console.log(`screenshots in ${dir}`);
