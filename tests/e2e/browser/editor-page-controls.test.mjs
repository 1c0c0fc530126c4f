// The editor page's controls in Chromium, against the fake API with the desktop
// stub: a reader who may delete keeps the bin's button, every menu,
// picker and dialog hands the text its focus back, Tab stays in the text, and
// the brief reads as the rich text it was written in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, saved, serverDoc, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };

const inText = (page) => page.evaluate(() => !!document.activeElement?.classList.contains('ProseMirror'));
const selected = (page) => page.evaluate(() => window.getSelection()?.toString() ?? '');

test('an admin who only reads the document can still move it to the bin', async () => {
  const admin = await openEditorPage(rig, { doc: DOCS.spring, email: 'admin@demo.mirel.test', viewport: wide, editable: false });
  // the bin's own tests go on from here
  assert.equal(await admin.page.getByRole('button', { name: 'Delete this document' }).isDisabled(), false);
});

test('the selection bubble comes back after Comment and its shortcut', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('first words');
  const bubble = page.locator('[data-selection-bubble]');
  await page.keyboard.press('Shift+Home');
  await bubble.waitFor();
  // the shortcut opens the composer in place of the bubble; Escape gives both back
  await page.keyboard.press('Control+Alt+m');
  await page.locator('[data-comment-composer]').waitFor();
  await bubble.waitFor({ state: 'detached' });
  await page.keyboard.press('Escape');
  await page.locator('[data-comment-composer]').waitFor({ state: 'detached' });
  await bubble.waitFor();
  assert.equal(await inText(page), true);
  // the selection, then a new one: the bubble and its Copy are there each time
  assert.ok(await bubble.getByRole('button', { name: 'Copy' }).isVisible());
  await page.keyboard.press('End');
  await bubble.waitFor({ state: 'detached' });
  await page.keyboard.press('Shift+Home');
  await bubble.getByRole('button', { name: 'Copy' }).click();
  await bubble.getByText('Copied').waitFor();
  assert.equal(await inText(page), true);
});

test('closing any menu, picker or dialog gives the text its focus and selection back', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('alpha beta');
  await page.keyboard.press('Control+Shift+ArrowLeft');
  assert.equal(await selected(page), 'beta');
  const open = {
    'Alignment menu': async () => {
      await page.getByRole('button', { name: 'Alignment' }).click();
      await page.getByRole('menu').waitFor();
    },
    'Insert menu': async () => {
      await page.getByRole('button', { name: 'Insert', exact: true }).click();
      await page.getByRole('menu').waitFor();
    },
    'More menu': async () => {
      await page.getByRole('button', { name: 'More formatting' }).click();
      await page.getByRole('menu').waitFor();
    },
    'size select': async () => {
      await page.getByRole('combobox', { name: 'Font size' }).click();
      await page.getByRole('listbox').waitFor();
    },
    'text style select': async () => {
      await page.getByRole('combobox', { name: 'Text style' }).click();
      await page.getByRole('listbox').waitFor();
    },
    'text colour picker': async () => {
      await page.getByRole('button', { name: 'Text colour' }).click();
      await page.locator('[data-colour-picker]').waitFor();
    },
    'font list': async () => {
      await page.getByRole('button', { name: 'Font', exact: true }).click();
      await page.getByRole('textbox', { name: 'Search fonts' }).waitFor();
    },
    'link dialog': async () => {
      await page.getByRole('button', { name: 'Insert link' }).click();
      await page.getByRole('dialog', { name: 'Insert link' }).waitFor();
    },
    'size dialog': async () => {
      await page.getByRole('combobox', { name: 'Font size' }).click();
      await page.getByRole('option', { name: 'Custom…' }).click();
      await page.getByRole('dialog', { name: 'Font size' }).waitFor();
    },
  };
  const close = {
    Escape: () => page.keyboard.press('Escape'),
    Cancel: () => page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click(),
  };
  const cases = [
    ...Object.keys(open).map((what) => [what, 'Escape']),
    ['link dialog', 'Cancel'],
    ['size dialog', 'Cancel'],
  ];
  for (const [what, how] of cases) {
    await open[what]();
    await close[how]();
    await until(async () => (await page.locator('[role=menu], [role=listbox], [role=dialog], [data-colour-picker]').count()) === 0, `${what} closed`);
    await until(() => inText(page), `${what}, ${how}: the focus in the text`);
    assert.equal(await selected(page), 'beta', `${what}, ${how}: the selection is kept`);
  }
  await page.keyboard.type('gamma');
  await saved(page);
  assert.equal((await serverDoc(rig, DOCS.empty)).text, 'alpha gamma');
});

test('Tab and Shift+Tab indent and stay in the text', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('A paragraph');
  const cases = [
    // key, the paragraph's indent after it
    ['Tab', '1'],
    ['Tab', '2'],
    ['Shift+Tab', '1'],
    ['Shift+Tab', null],
    ['Shift+Tab', null],
  ];
  for (const [key, indent] of cases) {
    await page.keyboard.press(key);
    assert.equal(await inText(page), true, `${key}: the focus stays in the text`);
    assert.equal(await page.locator('.ProseMirror p').first().getAttribute('data-indent'), indent, `${key}: indent ${indent}`);
  }
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('- first');
  await page.keyboard.press('Enter');
  await page.keyboard.type('second');
  await page.keyboard.press('Tab');
  assert.equal(await page.locator('.ProseMirror ul ul li').count(), 1, 'Tab sinks a list item');
  await page.keyboard.press('Tab');
  assert.equal(await inText(page), true, 'an item that cannot sink keeps the focus');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.locator('.ProseMirror ul ul').count(), 0, 'Shift+Tab lifts it back');
  await page.keyboard.type(' item');
  await saved(page);
  assert.equal((await serverDoc(rig, DOCS.empty)).text, 'A paragraph\nfirst\nsecond item');
});

test('"Custom…" chosen with the mouse opens the size dialog, which takes the keys typed next', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('Sized');
  await page.keyboard.press('Control+A');
  const sizeSelect = page.getByRole('combobox', { name: 'Font size' });
  // twice: from a listed size, then while "Custom…" is the selected entry
  for (const size of ['15', '21']) {
    await sizeSelect.click();
    const custom = page.getByRole('option', { name: 'Custom…' });
    await custom.waitFor();
    const box = await custom.boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    // where the list shows it, not cut off out of the pointer's reach
    assert.equal(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('[role=option]')?.textContent, at), 'Custom…');
    await page.mouse.move(at.x, at.y, { steps: 4 });
    await page.mouse.down();
    await page.mouse.up();
    const dialog = page.getByRole('dialog', { name: 'Font size' });
    await dialog.waitFor();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(size);
    assert.equal(await dialog.getByRole('textbox').inputValue(), size);
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await until(async () => JSON.stringify((await serverDoc(rig, DOCS.empty)).doc).includes(`${size}pt`), `${size}pt`);
    assert.equal((await serverDoc(rig, DOCS.empty)).text, 'Sized');
    await until(() => inText(page), 'the focus back in the text');
  }
});

test('a chosen colour closes its picker and typing goes on in the text', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('Red words');
  await page.keyboard.press('Control+A');
  for (const [control, swatch] of [['Text colour', 'Red'], ['Highlight', 'Yellow']]) {
    await page.getByRole('button', { name: control }).click();
    const picker = page.locator('[data-colour-picker]');
    await picker.getByRole('button', { name: swatch, exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    assert.equal(await inText(page), true, `${control}: the text has the focus`);
  }
  await page.keyboard.press('End');
  await page.keyboard.type(' more');
  await saved(page);
  assert.equal((await serverDoc(rig, DOCS.empty)).text, 'Red words more');
});

test('the brief reads as rich text, lists and all, and its controls carry one tooltip each', async () => {
  const admin = await rig.signIn('admin@demo.mirel.test');
  const summary = {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'Cover ' }, { type: 'text', text: 'three', marks: [{ type: 'bold' }] }, { type: 'text', text: ' things:' }] },
      {
        type: 'bulletList',
        content: ['Opening hours', 'Where the rooms are', 'Who to call'].map((text) => ({
          type: 'listItem',
          content: [{ type: 'paragraph', content: [{ type: 'text', text }] }],
        })),
      },
      { type: 'paragraph', content: [{ type: 'text', text: 'not a web link', marks: [{ type: 'link', attrs: { href: 'javascript:alert(1)' } }] }] },
    ],
  };
  const patched = await rig.api(`/documents/${DOCS.spring}`, {
    method: 'PATCH',
    headers: { authorization: `Bearer ${admin}` },
    body: { brief: { summary, targetWords: { min: 400, max: 600 } } },
  });
  assert.equal(patched.status, 200);
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  await page.getByRole('button', { name: 'Show brief' }).click();
  const view = page.locator('[data-brief-panel] .np-brief-read');
  await view.waitFor();
  assert.deepEqual(await view.locator('ul > li').allTextContents(), ['Opening hours', 'Where the rooms are', 'Who to call']);
  assert.equal(await view.locator('strong').textContent(), 'three');
  assert.equal(await view.getAttribute('contenteditable'), 'false');
  const unsafe = view.locator('a');
  assert.equal(await unsafe.count(), 1);
  assert.doesNotMatch((await unsafe.getAttribute('href')) ?? '', /javascript/i);
  await page.mouse.move(5, 500);
  await screenshot(page, 'editor-brief-rich');

  // one tooltip per control: the page's own, never a system title beside it
  // (a picture in the text carries its caption as its title)
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[title]:not(.ProseMirror img)')].map((e) => e.outerHTML.slice(0, 80))), []);
  await page.getByRole('button', { name: 'Font', exact: true }).click();
  await page.getByRole('textbox', { name: 'Search fonts' }).waitFor();
  assert.equal(await page.locator('[title]:not(.ProseMirror img)').count(), 0);
});
