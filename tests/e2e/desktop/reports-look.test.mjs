// The reports screen and the account settings dialog in the real shell's web
// view: the chart's bars are drawn at their sizes and both screens are shot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { signInThroughShell } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

let app;
useDesktop((d) => ({ app } = d));

test('the reports chart and the account settings dialog in the shell', async () => {
  await signInThroughShell(app, 'admin@demo.mirel.test');
  await app.waitForScript("return !!document.querySelector('[data-testid=document-count]')", { timeout: 30000, message: 'the document list' });
  await app.execute("[...document.querySelectorAll('[data-testid=sidebar] button')].find((b) => b.textContent.trim() === 'Reports').click()");
  await app.waitForScript("return document.querySelectorAll('[data-testid=day-chart] path[data-series]').length === 120", { timeout: 30000, message: 'the chart' });
  const bars = await app.execute(
    "return [...document.querySelectorAll('[data-testid=day-chart] path[data-series]')].map((p) => [Number(p.dataset.value), p.getBBox().height, getComputedStyle(p).fill])",
  );
  const top = Math.max(...bars.map(([v]) => v));
  for (const [value, height, fill] of bars) {
    assert.ok(Math.abs(height - (value === 0 ? 2 : Math.max(3, (value / top) * 200))) < 0.01, `a bar of ${value} is ${height} high`);
    assert.match(fill, /^rgb/, 'a bar has its colour');
  }
  await app.shot('desktop-reports');

  await app.clickWhenThere('[data-testid=sidebar] button[aria-haspopup=menu]', { message: 'the account menu' });
  await app.waitForScript("return !!document.querySelector('[role=menuitem]')", { message: 'the menu' });
  await app.execute("[...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent.includes('Account settings')).click()");
  await app.waitForScript("return document.querySelector('#account-name')?.value === 'Demo Press'", { timeout: 30000, message: 'the loaded account' });
  await app.shot('desktop-account-settings');
});
