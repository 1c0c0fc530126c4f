// The keyboard alone in the real shell, with real X keys (xdotool): the sign-in
// form runs Email, Password, Sign in, then Forgot password?; a dialog of the
// editor page closed with Escape hands the text its focus back at once, so the
// keys typed straight after it land in the text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { activateWindow, waitFor, xdotool } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';


const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
let api;
let app;
useDesktop((d) => ({ api, app } = d));

const focused = () =>
  app.execute(
    "const e = document.activeElement; if (!e || e === document.body) return 'body'; if (e.closest('.ProseMirror')) return 'text'; return e.id || e.getAttribute('aria-label') || e.textContent.trim().slice(0, 40);",
  );

test('sign-in, a failed share check and the analysis by the keyboard, every key typed after a dialog in the text', async () => {
  await activateWindow(app);
  await app.waitForScript("return document.activeElement?.id === 'email'", { timeout: 30000, message: 'the address field focused' });

  await xdotool('type', '--delay', 15, 'writer@demo.mirel.test');
  // A key reaches the page some time after xdotool has sent it: each stop is
  // read once the focus has moved from the one before.
  const stops = [];
  let at = 'email';
  for (let i = 0; i < 3; i++) {
    await xdotool('key', 'Tab');
    at = await waitFor(async () => ((f) => f !== at && f)(await focused()), { message: `the focus to move on from ${at}` });
    stops.push(at);
  }
  assert.deepEqual(stops, ['password', 'Sign in', 'Forgot password?']);
  await app.shot('desktop-signin-keyboard');
  await xdotool('key', 'shift+Tab', 'shift+Tab');
  await waitFor(async () => (await focused()) === 'password', { timeout: 10000, message: 'Shift+Tab twice back on the password' });
  await xdotool('type', '--delay', 15, 'demo-password-1');
  await xdotool('key', 'Return');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"]')`, { timeout: 30000, message: 'the document list' });

  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] td`, { message: 'a click on the document row' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.click(await app.find('.ProseMirror'));
  await xdotool('type', '--delay', 15, 'One');
  await app.waitForScript("return document.querySelector('.ProseMirror').textContent === 'One'", { timeout: 10000, message: 'the first word' });

  let text = 'One';
  // the share check fails once: the dialog says so and offers a retry, not "Create a public link"
  await api.control('script', { method: 'GET', path: `/documents/${DOC}/share`, status: 503, body: { error: 'unavailable' } });
  for (const [name, shown, word] of [
    ['Share', '[data-testid=share-failed]', 'Share'],
    ['Show analysis', '[data-testid=writing-analysis]', 'Show'],
    ['Share', '[data-testid=share-none]', 'Again'],
  ]) {
    await app.execute(`Array.from(document.querySelectorAll('button')).find((b) => b.getAttribute('aria-label') === '${name}' || b.textContent.trim() === '${name}').focus();`);
    await xdotool('key', 'Return');
    await app.waitForScript(`return !!document.querySelector('[role=dialog] ${shown}')`, { timeout: 30000, message: `the ${name} dialog` });
    if (word === 'Share') {
      assert.equal(await app.execute("return !!Array.from(document.querySelectorAll('[role=dialog] button')).find((b) => b.textContent.includes('Create a public link'))"), false);
      await app.shot('desktop-share-check-failed');
    }
    // Escape and the next word in one burst of keys, as a quick writer types them
    await xdotool('key', 'Escape', 'type', '--delay', 0, ` ${word}`);
    await app.waitForScript("return !document.querySelector('[role=dialog]')", { timeout: 10000, message: 'the dialog closed' });
    // every key of the word in the text before anything else moves the focus
    text += ` ${word}`;
    await app.waitForScript(`return document.querySelector('.ProseMirror').textContent === ${JSON.stringify(text)}`, { timeout: 10000, message: `"${text}" in the text` });
    assert.equal(await focused(), 'text');
  }
  await app.shot('desktop-keyboard-editor');
});
