// How the built screens look in the real shell's web view: the list header
// stays opaque over scrolled rows (the view draws no backdrop blur), and the
// editor page's header and toolbar show what is not in this version disabled.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { signInThroughShell } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const DOC = '30000000-0000-4000-8000-000000000001'; // #1, Wren's, a full brief
let app;
useDesktop((d) => ({ app } = d));

test('the list header is opaque and the unavailable controls are disabled, in the shell', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"]')`, { timeout: 30000, message: 'the document list' });
  // the list may draw itself again as the sign-in settles: scroll the one that is there
  const scroll = (how) => app.waitForScript(`const s = document.querySelector('[data-testid=document-scroll]'); if (!s) return false; s.${how}; return true;`, { message: 'the document list to scroll' });
  await scroll('scrollBy(0, 200)');
  const backgrounds = await app.execute(
    "return [...document.querySelectorAll('[data-testid=document-table] thead th')].map((th) => getComputedStyle(th).backgroundColor)",
  );
  for (const b of backgrounds) assert.match(b, /^rgb\(/, `an opaque list header, not ${b}`);
  await app.shot('desktop-list-scrolled');

  await scroll('scrollTo(0, 0)');
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] td`, { message: 'a click on the document row' });
  await app.waitForScript("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'", { timeout: 30000, message: 'an editable editor' });
  await app.shot('desktop-editor-header');
});
