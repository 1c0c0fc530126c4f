// The document dialog, workspace settings and the bin in the real shell: each
// opens from the browser, the brief's editor takes typing in this web view,
// and each is photographed as the desktop draws it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Keys } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

let app;
useDesktop((d) => ({ app } = d));

const has = (css) => app.waitForScript(`return !!document.querySelector(${JSON.stringify(css)})`, { timeout: 30000, message: css });
const button = (name) => `Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === ${JSON.stringify(name)} || b.getAttribute('aria-label') === ${JSON.stringify(name)})`;
const press = (name) => app.execute(`${button(name)}.click()`);
const escape = async () => {
  await app.pressKeys([Keys.ESCAPE]);
  await app.waitForScript("return !document.querySelector('[role=dialog]')", { timeout: 10000, message: 'the dialog closed' });
};

test('opens the document dialog, workspace settings and the bin in the shell', async () => {
  await has('#email');
  for (const [id, text] of [['#email', 'admin@demo.mirel.test'], ['#password', 'demo-password-1']]) {
    const field = await app.find(id);
    await app.click(field);
    await app.sendKeys(field, text);
  }
  await app.click(await app.find('button[type=submit]'));
  await has('[data-testid=document-table]');

  await press('New document');
  await has('[data-testid=document-dialog] .np-brief-input');
  const brief = await app.find('.np-brief-input');
  await app.click(brief);
  await app.sendKeys(brief, 'For commuters');
  await app.waitForScript("return document.querySelector('.np-brief-input').textContent === 'For commuters'", { timeout: 10000, message: 'the typed brief' });
  await app.shot('desktop-document-dialog');
  await escape();

  await press('Workspace settings');
  await has('[data-testid=workspace-settings] [data-member="writer@demo.mirel.test"]');
  await app.shot('desktop-workspace-settings');
  await escape();

  await press('Bin');
  await has('[data-testid=bin-view]');
  assert.equal(await app.execute("return document.querySelector('[data-testid=bin-view]').textContent"), 'Nothing deleted. Documents stay here for 30 days before they are destroyed.');
  await app.shot('desktop-bin');
});
