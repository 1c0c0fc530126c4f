// The focus in the real shell with real X keys (xdotool): Tab pressed faster
// than a frame over a dialog's controls, whose tips show on focus, then Escape
// closes the dialog and gives the focus back to its opener; a send-back, whose
// action removes the button that opened its dialog, leaves the focus on the text
// or the header's next control, and the next key acts there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { activateWindow, signInThroughShell, xdotool } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';


const BUDGET = '30000000-0000-4000-8000-000000000002'; // #2, in review, Eddie Editor's to review
let app;
useDesktop((d) => ({ app } = d));

const focused = () =>
  app.execute(
    "const e = document.activeElement; if (!e || e === document.body) return 'body'; if (e.closest('.ProseMirror')) return 'text'; return e.getAttribute('aria-label') || e.textContent.trim().slice(0, 40);",
  );
const focusButton = (name) =>
  app.execute(`Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === ${JSON.stringify(name)} || b.getAttribute('aria-label') === ${JSON.stringify(name)}).focus();`);
const dialogGone = (message) => app.waitForScript("return !document.querySelector('[role=dialog]')", { timeout: 10000, message });

test('fast Tab then Escape closes a dialog with tips; a send-back leaves the focus where the next key acts', async () => {
  await activateWindow(app);
  await signInThroughShell(app, 'editor@demo.mirel.test');
  await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${BUDGET}"]')`, { timeout: 30000, message: 'the document list' });

  // the document dialog's brief has a toolbar of tipped buttons; each burst stops on a different one
  for (const tabs of [3, 5, 6, 7, 8, 9, 12]) {
    await focusButton('New document');
    await xdotool('key', 'Return');
    await app.waitForScript("return !!document.querySelector('[role=dialog] .np-brief-input')", { timeout: 30000, message: 'the document dialog' });
    await xdotool('key', '--delay', 0, ...Array(tabs).fill('Tab'), 'Escape');
    await dialogGone(`the dialog closed by the Escape after ${tabs} quick Tabs`);
    assert.equal(await focused(), 'New document', `the focus back on its opener after ${tabs} Tabs`);
  }

  await app.clickWhenThere(`tr[data-doc-id="${BUDGET}"] td`, { message: 'a click on the document row' });
  await app.waitForScript("return !!document.querySelector('[data-testid=workflow-bar][data-case=review]')", { timeout: 30000, message: 'the review bar' });
  await focusButton('Send back');
  await xdotool('key', 'Return');
  await app.waitForScript("return document.activeElement?.getAttribute('aria-label') === 'What needs to change?'", { timeout: 10000, message: 'the note focused' });
  await xdotool('type', '--delay', 15, 'Add the timetable');
  // note, Cancel, Send back
  await app.waitForScript("return document.activeElement?.value === 'Add the timetable'", { timeout: 10000, message: 'the note typed' });
  await xdotool('key', 'Tab', 'Tab');
  await app.waitForScript("return document.activeElement?.textContent.trim() === 'Send back'", { timeout: 10000, message: 'the dialog\'s Send back focused' });
  await xdotool('key', 'Return');
  await dialogGone('the send-back dialog closed');
  await app.waitForScript("return !document.querySelector('[data-testid=workflow-bar]')", { timeout: 10000, message: 'the bar gone with its move' });
  const after = await focused();
  console.log('focus after the send-back:', after);
  await app.shot('desktop-focus-after-send-back');
  assert.notEqual(after, 'body');
  const editable = await app.execute("return document.querySelector('.ProseMirror')?.getAttribute('contenteditable') === 'true'");
  if (editable) {
    assert.equal(after, 'text');
    await xdotool('type', '--delay', 0, ' Noted');
    await app.waitForScript("return document.querySelector('.ProseMirror').textContent.endsWith(' Noted')", { timeout: 10000, message: 'the word in the text' });
  } else {
    assert.equal(await app.execute("return !!document.activeElement.closest('header')"), true, `"${after}" is in the header`);
    // the next key acts from there: Tab goes on to the control after it, not back to the page's first
    const order = await app.execute(
      "const all = Array.from(document.querySelectorAll('header button:not([disabled]), header [tabindex=\"0\"]')); return all.map((e) => e.getAttribute('aria-label') || e.textContent.trim().slice(0, 40));",
    );
    await xdotool('key', 'Tab');
    const next = await focused();
    assert.equal(order.indexOf(next), order.indexOf(after) + 1, `Tab from "${after}" reached "${next}" (header: ${order.join(', ')})`);
  }
});
