// Starting a comment in the real shell with real X input (xdotool): the press of
// Comment (the selection bubble's, the header's, or its shortcut) and the words
// typed after it go out in one burst, and every key lands in the composer, none
// in the text under the selection; Escape gives the text back its focus on the
// passage. Edit on one's own comment takes a burst typed after its click the same way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { activateWindow, pageOrigin, signInThroughShell, waitFor, xdotool } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';


const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
const LINE = 'The harbour opens in May, with a ferry stop.';

let app;
useDesktop((d) => ({ app } = d), {
  prepare: async (fake) => {
    await fake.control(`doc/${DOC}`, { doc: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: LINE }] }] } });
  },
});

// The screen point of an element's middle; the element is found by a page script.
async function screenPoint(origin, find) {
  const [x, y] = await app.execute(`const e = (() => { ${find} })(); const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
  return [Math.round(x + origin[0]), Math.round(y + origin[1])];
}

// A page under load: the press takes a long while to handle, and the burst's keys,
// which the shell sends on without waiting for the click, come in meanwhile.
const busyPress = (type) =>
  app.execute(`addEventListener(${JSON.stringify(type)}, () => { const end = performance.now() + 400; while (performance.now() < end); }, { capture: true, once: true });`);

const textNow = () => app.execute("return document.querySelector('.ProseMirror').textContent");
const composerText = () => app.execute("return document.querySelector('[data-comment-composer] textarea')?.value ?? null");
const textFocused = () => app.execute("return !!document.activeElement?.classList.contains('ProseMirror')");

test('every key typed in one burst with the press of Comment or Edit goes to its text area, none to the text', async () => {
  await activateWindow(app);
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`, { message: 'a click on the document row' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.waitForScript(`return document.querySelector('.ProseMirror').textContent === ${JSON.stringify(LINE)}`, { timeout: 30000, message: 'the line' });
  const origin = await pageOrigin(app);
  const line = await screenPoint(origin, "return document.querySelector('.ProseMirror p');");

  // "ferry stop" selected by keys, from the line's end
  const selectPassage = async () => {
    await xdotool('mousemove', ...line, 'click', 1);
    await waitFor(textFocused, { timeout: 10000, message: 'the text focused' });
    await xdotool('key', '--delay', 20, 'End', 'Left', 'shift+ctrl+Left', 'shift+ctrl+Left');
    await app.waitForScript("return getSelection().toString() === 'ferry stop'", { timeout: 10000, message: 'the passage selected' });
  };
  const button = (css) => `return document.querySelector(${JSON.stringify(css)});`;
  const bubbleComment = "return [...document.querySelectorAll('[data-selection-bubble] button')].find((b) => b.textContent.trim() === 'Comment');";

  const ways = [
    ['the bubble', 'Which operator?', async (words) => {
      await app.waitForScript(`return !!(() => { ${bubbleComment} })()`, { timeout: 10000, message: 'the bubble' });
      await xdotool('mousemove', ...(await screenPoint(origin, bubbleComment)), 'click', 1, 'type', '--delay', 0, words);
    }],
    ['the header', 'How often, and from where?', async (words) => {
      await xdotool('mousemove', ...(await screenPoint(origin, button('button[aria-label="Comment on the selection"]'))), 'click', 1, 'type', '--delay', 0, words);
    }],
    ['the shortcut', 'Is it seasonal?', async (words) => {
      await xdotool('key', 'ctrl+alt+m', 'type', '--delay', 0, words);
    }],
  ];
  for (const [way, words, burst] of ways) {
    await selectPassage();
    await busyPress(way === 'the shortcut' ? 'keydown' : 'click');
    await burst(words);
    await waitFor(async () => (await composerText()) === words, { timeout: 10000, message: `"${words}" in the composer opened from ${way}` }).catch(async (e) => {
      await app.shot(`desktop-comment-keys-${way.replace(/\W+/g, '-')}`);
      throw new Error(`${e.message}: the composer holds ${JSON.stringify(await composerText())}, the text reads ${JSON.stringify(await textNow())}`);
    });
    assert.equal(await textNow(), LINE, `the text unchanged by the keys after ${way}`);
    if (way === 'the bubble') await app.shot('desktop-comment-keys-composer');
    // emptied, so the next composer starts blank (a closed composer keeps its draft)
    await xdotool('key', '--delay', 20, 'ctrl+a', 'BackSpace', 'Escape');
    await app.waitForScript("return !document.querySelector('[data-comment-composer]')", { timeout: 10000, message: `the composer from ${way} closed` });
    assert.equal(await textFocused(), true, `Escape gives the text its focus back, after ${way}`);
    assert.equal(await app.execute('return getSelection().toString()'), 'ferry stop', 'on the passage');
  }

  // a thread of one's own, then Edit with the words typed straight after its click
  await selectPassage();
  await xdotool('key', 'ctrl+alt+m', 'type', '--delay', 0, 'First.');
  await waitFor(async () => (await composerText()) === 'First.', { timeout: 10000, message: 'the new comment' });
  await xdotool('key', 'Return');
  await app.waitForScript("return !!document.querySelector('[data-thread-card][data-active=\"true\"] [data-comment]')", { timeout: 10000, message: 'the new thread' });
  const edit = "return [...document.querySelectorAll('[data-thread-card][data-active=\"true\"] button')].find((b) => b.textContent.trim() === 'Edit');";
  await app.waitForScript(`return !!(() => { ${edit} })()`, { timeout: 10000, message: 'its Edit' });
  await xdotool('mousemove', ...(await screenPoint(origin, edit)), 'click', 1, 'type', '--delay', 0, 'Now ');
  const box = "return document.querySelector('textarea[aria-label=\"Edit comment\"]')?.value ?? null";
  await waitFor(async () => (await app.execute(box))?.length === 'Now First.'.length, { timeout: 10000, message: 'the keys in the edit box' });
  const edited = await app.execute(box);
  assert.ok(edited === 'Now First.' || edited === 'First.Now ', `every key in the edit box: ${JSON.stringify(edited)}`);
  await app.shot('desktop-comment-keys-edit');
  await xdotool('key', 'Escape');
  await app.waitForScript("return !document.querySelector('textarea[aria-label=\"Edit comment\"]')", { timeout: 10000, message: 'the edit box closed' });
  await app.waitForScript("return document.querySelector('[data-save-status]')?.dataset.saveStatus === 'synced'", { timeout: 20000, message: 'Saved' });
  assert.equal(await textNow(), LINE, 'the text unchanged');
});
