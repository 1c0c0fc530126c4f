// The screens by the keyboard alone: every dialog of the browser and the editor
// page is opened with Enter, walked with Tab in reading order and left with
// Escape or Cancel, the focus going back to what opened it (the text, in the
// editor) and the next key acting there.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, until } from '../lib/browser.mjs';
import { DOCS, openEditorPage } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

// Tall enough that no dialog scrolls, so each control's place on the screen is its place in the dialog.
const TALL = { width: 1440, height: 2400 };

// What has the focus, as a short name.
const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return 'body';
    if (e.closest('.ProseMirror:not(.np-brief-input)')) return 'text';
    return e.getAttribute('aria-label') || e.id || e.textContent.trim().slice(0, 40) || e.tagName;
  });

// Tabs once round the open dialog: the focus never leaves it, every enabled
// control is a stop, and the stops run down the dialog and, within a row, left
// to right, the corner close button closing the round.
async function walkDialog(page) {
  const stops = [];
  const here = () =>
    page.evaluate(() => {
      const e = document.activeElement;
      const r = e.getBoundingClientRect();
      (window.__stops ??= []).push(e);
      const name = e.getAttribute('aria-label') || e.id || e.textContent.trim().slice(0, 30) || e.tagName;
      return { name, top: r.top, bottom: r.bottom, left: r.left, right: r.right, inside: !!e.closest('[role=dialog]'), corner: name === 'Close' };
    });
  await page.evaluate(() => (window.__stops = []));
  stops.push(await here());
  for (;;) {
    // at the pace of a held Tab key
    await page.keyboard.press('Tab', { delay: 0 });
    await page.waitForTimeout(40);
    const stop = await here();
    if (stop.name === stops[0].name) break;
    stops.push(stop);
    assert.ok(stops.length < 80, 'Tab comes round');
  }
  const names = stops.map((s) => s.name);
  assert.ok(stops.every((s) => s.inside), `the focus stays in the dialog: ${names}`);
  const missed = await page.getByRole('dialog').evaluate((d) => {
    const sel = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]';
    return [...d.querySelectorAll(sel)]
      .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
      .filter((e) => !e.closest('[contenteditable="true"]') || e.matches('[contenteditable="true"]:not([contenteditable="true"] *)'))
      // a roving group's own tab stop hands the focus to its chosen item
      .filter((e) => !e.matches('[role=tablist], [role=radiogroup], [role=toolbar]'))
      .filter((e) => !window.__stops.includes(e))
      .map((e) => e.getAttribute('aria-label') || e.id || e.textContent.trim().slice(0, 30) || e.tagName);
  });
  assert.deepEqual(missed, [], `controls Tab never reaches (stops: ${names})`);
  assert.equal(await page.evaluate(() => new Set(window.__stops).size), stops.length, `each control once: ${names}`);
  const corner = stops.findIndex((s) => s.corner);
  assert.ok(corner >= 0, `a close button: ${names}`);
  const order = [...stops.slice(corner + 1), ...stops.slice(0, corner)];
  for (let i = 1; i < order.length; i++) {
    const [a, b] = [order[i - 1], order[i]];
    // a panel that is a stop of its own is read before what it holds
    const within = b.top >= a.top && b.bottom <= a.bottom && b.left >= a.left && b.right <= a.right;
    const sameRow = b.top < a.bottom - 2 && a.top < b.bottom - 2;
    assert.ok(within || (sameRow ? b.left > a.left : b.top >= a.top - 2), `reading order: ${a.name} then ${b.name} (${names})`);
  }
  return names;
}

// Escape closes the dialog, and the focus is back before anything else runs. A
// tooltip that a control showed on focus may take the first Escape.
async function escapeDialog(page, { tooltips = false } = {}) {
  const dialog = page.getByRole('dialog');
  await page.keyboard.press('Escape');
  if (tooltips && (await dialog.count())) {
    assert.equal(await dialog.evaluate((d) => d.contains(document.activeElement)), true, 'the focus still in the dialog');
    await page.keyboard.press('Escape');
  }
  await dialog.waitFor({ state: 'detached', timeout: 2000 });
}

describe('keyboard only', () => {
  it('every dialog of the browser: Tab in reading order, Escape and Cancel give the opener the focus and its next key', async () => {
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: TALL });
    await page.getByTestId('document-count').waitFor();
    const dialog = page.getByRole('dialog');
    const account = page.getByTestId('sidebar').getByRole('button', { name: /^Ada Admin/ });
    // each with what shows once its lists have come, and whether its controls show tooltips on focus
    const openers = [
      ['New document', page.getByRole('button', { name: 'New document' }), () => dialog.getByRole('button', { name: 'Feature' }).waitFor(), true],
      ['Document settings', page.getByRole('button', { name: 'Document settings' }).first(), () => dialog.getByRole('button', { name: 'Feature' }).waitFor(), true],
      ['Move to the bin', page.getByRole('button', { name: 'Move to the bin' }).first(), () => dialog.getByRole('button', { name: 'Cancel' }).waitFor()],
      ['Workspace settings', page.getByRole('button', { name: 'Workspace settings' }), () => dialog.getByRole('button', { name: 'Remove Eddie Editor' }).waitFor()],
      ['New workspace', page.getByRole('button', { name: 'New workspace' }), () => dialog.getByRole('button', { name: 'Cancel' }).waitFor()],
    ];
    for (const [name, opener, ready, tooltips] of openers) {
      await opener.focus();
      const back = await focused(page);
      await page.keyboard.press('Enter');
      await ready();
      await walkDialog(page);
      await escapeDialog(page, { tooltips });
      assert.equal(await focused(page), back, `${name}: Escape gives the focus back`);

      // the key after closing is not lost: Enter on the opener opens it again
      await page.keyboard.press('Enter');
      await dialog.waitFor();
      const cancel = dialog.getByRole('button', { name: 'Cancel', exact: true });
      if (await cancel.count()) {
        await cancel.first().focus();
        await page.keyboard.press('Enter');
      } else {
        await escapeDialog(page);
      }
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await focused(page), back, `${name}: Cancel gives the focus back`);
    }

    // from the account menu: the menu is gone by the time the dialog closes, so its button takes the focus
    await account.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('menuitem', { name: 'Account settings' }).waitFor();
    await until(async () => (await focused(page)) === 'Account settings', 'the menu item focused');
    await page.keyboard.press('Enter');
    await dialog.getByRole('heading', { name: 'Demo Press' }).waitFor();
    await walkDialog(page);
    await escapeDialog(page);
    assert.equal(await account.evaluate((b) => b === document.activeElement), true, 'the account button has the focus');
    await page.keyboard.press('Enter');
    await page.getByRole('menuitem', { name: 'Account settings' }).waitFor();
  });

  it('the editor page’s dialogs give the text the focus back, and what is typed next lands in it', async () => {
    const { page } = await openEditorPage(rig, { doc: DOCS.empty, viewport: TALL });
    await page.click('.ProseMirror');
    await page.keyboard.type('One');
    const dialog = page.getByRole('dialog');
    for (const [name, ready, tooltips] of [
      ['Share', () => dialog.getByTestId('share-none').waitFor(), false],
      ['Show analysis', () => dialog.getByTestId('writing-analysis').waitFor(), true],
    ]) {
      await page.getByRole('button', { name, exact: true }).focus();
      await page.keyboard.press('Enter');
      await ready();
      await walkDialog(page);
      await escapeDialog(page, { tooltips });
      assert.equal(await focused(page), 'text', `${name}: the text has the focus`);
      await page.keyboard.type(` ${name.split(' ')[0]}`);
    }
    await until(async () => (await page.locator('.ProseMirror').textContent()) === 'One Share Show', 'every key in the text');
  });
});
