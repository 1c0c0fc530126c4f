// Screens whose code loads after the first screen is drawn: the editor's code is
// fetched while the list is shown, so a document opens with no wait for it, and
// keys typed while it is still loading go into the document once it opens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addSocketCommands } from '../lib/shell-stub.mjs';
import { DOCS, serverDoc, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const EDITOR_SCRIPT = /\/assets\/EditorPage-[^/]+\.js$/;

// A desktop page signed in as Wren on the list; `hold` keeps the editor's script from arriving until released.
async function onTheList({ hold = false } = {}) {
  const app = await rig.open('/', {
    desktop: true,
    // whether a loading screen was shown since the flag was last cleared
    initScript: () => {
      window.__loadingShown = false;
      new MutationObserver(() => {
        if (document.querySelector('[data-screen-loading]')) window.__loadingShown = true;
      }).observe(document, { childList: true, subtree: true });
    },
  });
  addSocketCommands(app);
  let release = () => {};
  let asked = 0;
  if (hold) {
    const released = new Promise((r) => (release = r));
    await app.page.route(EDITOR_SCRIPT, async (route) => {
      asked++;
      await released;
      await route.continue();
    });
  }
  app.shell.accessToken = await rig.signIn('writer@demo.mirel.test');
  await app.page.evaluate(() => localStorage.setItem('mirel.token', 'desktop'));
  await app.page.reload();
  await app.page.waitForSelector(`tr[data-doc-id="${DOCS.empty}"]`, { timeout: 30000 });
  return { ...app, release, asked: () => asked };
}

test('the editor\'s code is fetched while the list is shown: a document opens without a loading screen', async () => {
  const { page } = await onTheList();
  await until(() => page.evaluate((re) => performance.getEntriesByType('resource').some((e) => new RegExp(re).test(e.name)), EDITOR_SCRIPT.source), 'the editor\'s script fetched');
  await page.evaluate(() => (window.__loadingShown = false));
  await page.click(`tr[data-doc-id="${DOCS.empty}"]`);
  await page.waitForSelector('.ProseMirror[contenteditable="true"]', { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.__loadingShown), false);
});

test('keys typed while the editor\'s code loads go into the document, in order', async () => {
  const app = await onTheList({ hold: true });
  const { page } = app;
  await until(() => app.asked() > 0, 'the editor\'s script asked for while the list is shown');
  await page.click(`tr[data-doc-id="${DOCS.empty}"]`);
  await page.waitForSelector('[data-screen-loading]');
  await page.keyboard.type('typed before', { delay: 15 });
  await page.keyboard.press('Enter');
  await page.keyboard.type('the edxx', { delay: 15 });
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('itor', { delay: 15 });
  app.release();
  await page.waitForSelector('.ProseMirror[contenteditable="true"]', { timeout: 30000 });
  await until(async () => (await serverDoc(rig, DOCS.empty)).text === 'typed before\nthe editor', 'every key typed meanwhile on the server');
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true);
  // and after them, the keys typed now
  await page.keyboard.type(' opened');
  await until(async () => (await serverDoc(rig, DOCS.empty)).text === 'typed before\nthe editor opened', 'the later keys on the server');
});
