// The real shell boots the page to the sign-in: the page asks who is signed in
// once, through the shell, which marks the request as the desktop client's.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { buildDir, startDesktop } from '../lib/desktop.mjs';
import { ensureFakeApi } from '../lib/browser.mjs';

let api;
let app;

before(async () => {
  api = await ensureFakeApi();
  await fetch(`${api.url}/__control/reset`, { method: 'POST' });
  await fetch(`${api.url}/__control/log/clear`, { method: 'POST' });
  app = await startDesktop();
  await app.waitForPage();
});

after(async () => {
  await app?.close();
  await api?.close();
});

test('boots to the sign-in with GET /me from the desktop client', async () => {
  await app.waitForScript("return document.documentElement.dataset.screen === 'SignInScreen'", {
    timeout: 30000,
    message: 'the sign-in screen',
  });
  const { requests } = await (await fetch(`${api.url}/__control/log?path=/me`)).json();
  assert.equal(requests.length, 1);
  assert.equal(requests[0].method, 'GET');
  assert.equal(requests[0].headers['x-mirel-client'], 'desktop');
  assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
  const log = app.readLog();
  assert.match(log, /\[web\] boot: mirel:\/\/app\/index\.html/);
  assert.match(log, /\[web\] globals: core,event/);
  const dir = path.join(buildDir(), 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  await app.screenshot(path.join(dir, 'desktop-boot-signin.png'));
});
