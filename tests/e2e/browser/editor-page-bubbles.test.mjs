// The editor page's link bubble in Chromium against the fake API: pointing,
// the caret, changing and removing links, and which addresses may open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTimerPassed, webConstant } from '../lib/browser.mjs';
import { DOCS, link, marksOf, openEditorPage, para, seedDoc, serverDoc, text, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };
const guide = 'https://example.com/guide';

const seedLinks = () =>
  seedDoc(
    rig,
    DOCS.empty,
    para(text('Read the '), text('full ', [link(guide)]), text('guide', [{ type: 'bold' }, link(guide)]), text(' first.')),
    para(text('Write to '), text('the desk', [link('mailto:desk@example.com')]), text('.')),
    para(text('Nothing else here.')),
  );

test('the link bubble: shown on pointing, kept over the bubble, hidden after leaving both', async () => {
  await seedLinks();
  // the shell stub takes new windows as the shell does: web addresses to the browser, no view
  const { page, shell, context } = await openEditorPage(rig, { viewport: wide });
  const bubble = page.locator('[data-link-bubble]');
  const anchor = page.locator('.ProseMirror a').first();
  await anchor.hover();
  await bubble.waitFor();
  assert.equal(await bubble.locator('a[data-link-address]').getAttribute('href'), guide);
  // the full address is the page's own tooltip, not a second, system one
  assert.equal(await bubble.locator('[data-link-address]').getAttribute('title'), null);
  await bubble.locator('[data-link-address]').hover();
  assert.equal((await page.getByRole('tooltip').textContent()).trim(), guide);
  for (const name of ['Open in a browser', 'Copy address', 'Change address', 'Remove link']) {
    assert.ok(await bubble.getByRole('button', { name }).isVisible(), name);
  }
  // over to the bubble: it stays
  const box = await bubble.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 8 });
  // the bubble outlasts the hide delay that leaving the link started
  await pageTimerPassed(page, webConstant('editor/toolbar/LinkBubble.tsx', 'linkHideDelayMs'));
  assert.ok(await bubble.isVisible());
  await bubble.getByRole('button', { name: 'Open in a browser' }).click();
  await until(() => shell.opened.length > 0, 'the address at the browser');
  assert.deepEqual(shell.opened, [guide]);
  // the stub closes the window Chromium made for it
  await until(() => context.pages().length === 1, 'no view of the app left open');
  // away from both: it goes
  await page.mouse.move(box.x + box.width / 2, 850, { steps: 4 });
  await bubble.waitFor({ state: 'detached', timeout: 3000 });

  // a click on a link in the editor does not follow it
  const address = page.url();
  await anchor.click();
  await bubble.waitFor();
  assert.equal(page.url(), address);
  assert.deepEqual(shell.opened, [guide]);
});

test('only web addresses open; another scheme shows as text', async () => {
  await seedLinks();
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.locator('.ProseMirror a', { hasText: 'the desk' }).hover();
  const bubble = page.locator('[data-link-bubble]');
  await bubble.waitFor();
  assert.equal(await bubble.locator('a').count(), 0);
  assert.equal(await bubble.locator('[data-link-address]').textContent(), 'mailto:desk@example.com');
  assert.equal(await bubble.getByRole('button', { name: 'Open in a browser' }).isDisabled(), true);
});

test('the link bubble changes and removes the whole link, and follows the caret', async () => {
  await seedLinks();
  const { page } = await openEditorPage(rig, { viewport: wide });
  const bubble = page.locator('[data-link-bubble]');
  // the caret moved into a link shows its bubble, with the keyboard alone
  await page.click('.ProseMirror p:nth-child(3)');
  // the caret inside "full " with nothing selected and the pointer elsewhere
  await page.evaluate(() => document.querySelector('.ProseMirror').editor.commands.setTextSelection(12));
  await bubble.waitFor();
  await bubble.getByRole('button', { name: 'Change address' }).click();
  const dialog = page.getByRole('dialog', { name: 'Insert link' });
  assert.equal(await dialog.getByRole('textbox', { name: 'Address' }).inputValue(), guide);
  await dialog.getByRole('textbox', { name: 'Address' }).fill('example.org/new');
  await dialog.getByRole('button', { name: 'Apply' }).click();
  await until(async () => {
    const pieces = (await serverDoc(rig, DOCS.empty)).doc.content[0].content;
    const hrefs = pieces.filter((p) => p.marks?.some((m) => m.type === 'link')).map((p) => p.marks.find((m) => m.type === 'link').attrs.href);
    return hrefs.length === 2 && hrefs.every((h) => h === 'https://example.org/new');
  }, 'both pieces of the link changed');

  await page.locator('.ProseMirror a', { hasText: 'guide' }).hover();
  await bubble.waitFor();
  await bubble.getByRole('button', { name: 'Remove link' }).click();
  await bubble.waitFor({ state: 'detached' });
  await until(async () => {
    const first = (await serverDoc(rig, DOCS.empty)).doc.content[0];
    return !marksOf(first).has('link') && marksOf(first).has('bold');
  }, 'the link removed whole, the bold kept');
});
