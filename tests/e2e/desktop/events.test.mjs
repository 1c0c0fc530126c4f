// App events from the shell reach the page's listeners intact and in
// order: a loopback document socket's frames arrive as sync:message.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { WebSocketServer } from 'ws';

import { startDesktop, waitFor } from '../lib/desktop.mjs';

// Texts that would break a payload spliced into script.
const FRAMES = [
  '{"t":"hello","v":1}',
  'quote " backslash \\ and \' apostrophe',
  '</script><script>window.__spliced = true</script>',
  '`${window.__spliced = true}`',
  'line\nbreak\r\nand \u2028 \u2029 separators',
  'ünïcödé ✓ 😀 \u0000 nul',
  'x'.repeat(200000),
];

describe('app events', () => {
  let app;
  let wss;
  const sockets = [];

  before(async () => {
    wss = new WebSocketServer({ host: '127.0.0.1', port: 0 });
    await new Promise((resolve) => wss.once('listening', resolve));
    wss.on('connection', (ws) => sockets.push(ws));
    app = await startDesktop();
    await app.waitForPage();
    // the socket goes only to the account API's origin: this server stands in for it
    assert.deepEqual(await app.invoke('set_base_url', { url: `http://127.0.0.1:${wss.address().port}` }), { ok: null });
  });

  after(async () => {
    await app?.close();
    for (const ws of sockets) ws.terminate();
    await new Promise((r) => wss?.close(r));
  });

  test('frames arrive as sync:message in order, exactly as sent, then sync:closed', async () => {
    await app.execute(`window.__events = [];
      window.__unlisten = {};
      for (const name of ['sync:open', 'sync:message', 'sync:closed']) {
        window.__MIREL__.event.listen(name, (e) => window.__events.push(e)).then((u) => { window.__unlisten[name] = u; });
      }`);
    await app.waitForScript('return Object.keys(window.__unlisten).length === 3');
    const url = `ws://127.0.0.1:${wss.address().port}/sync?session=s1`;
    const connected = await app.invoke('doc_connect', { url });
    assert.equal(typeof connected.ok, 'number', JSON.stringify(connected));
    await waitFor(() => sockets.length === 1, { message: 'the socket to connect' });
    for (const frame of FRAMES) sockets[0].send(frame);
    await app.waitForScript(`return window.__events.filter((e) => e.event === 'sync:message').length === ${FRAMES.length}`, {
      message: 'every frame',
    });
    sockets[0].close();
    await app.waitForScript("return window.__events.some((e) => e.event === 'sync:closed')", { message: 'sync:closed' });

    const events = await app.execute('return window.__events');
    assert.deepEqual(
      events.map((e) => e.event),
      ['sync:open', ...FRAMES.map(() => 'sync:message'), 'sync:closed'],
    );
    assert.deepEqual(events.filter((e) => e.event === 'sync:message').map((e) => e.payload), FRAMES);
    assert.deepEqual(Object.keys(events[0]).sort(), ['event', 'payload']);
    assert.equal(await app.execute('return window.__spliced'), null);
  });

  test('an unlistened handler hears nothing more', async () => {
    await app.execute(`window.__events = []; window.__unlisten['sync:message']();`);
    const url = `ws://127.0.0.1:${wss.address().port}/sync?session=s2`;
    const connected = await app.invoke('doc_connect', { url });
    assert.equal(typeof connected.ok, 'number', JSON.stringify(connected));
    await waitFor(() => sockets.length === 2, { message: 'the second socket' });
    sockets[1].send('unheard');
    sockets[1].close();
    await app.waitForScript("return window.__events.some((e) => e.event === 'sync:closed')", { message: 'sync:closed' });
    const names = await app.execute('return window.__events.map((e) => e.event)');
    assert.deepEqual(names, ['sync:open', 'sync:closed']);
  });
});
