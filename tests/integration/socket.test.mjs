// doc_connect, doc_send and doc_disconnect through the harness against
// loopback WebSocket servers of the tests' own: generations, frames on the
// wire, events in order, superseded and failed connections, closes,
// keep-alive and TLS.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { Harness } from './harness.mjs';
import { makeTestPki, logMessages } from './lib/loopback.mjs';
import { startWsServer, startRawServer, serverFrame, until } from './lib/socket-servers.mjs';

const cleanups = [];
after(async () => {
  for (const c of cleanups.reverse()) await c();
});

function harness(flags = [], env = {}) {
  const h = new Harness(flags, env);
  cleanups.push(() => h.close());
  return h;
}
// The account API's origin that a socket address belongs to: only there may the socket go.
const apiOrigin = (url) => new URL(url).origin.replace(/^ws/, 'http');
// A harness whose account API is the origin of `server`'s sockets.
async function harnessOn(server, flags = [], env = {}) {
  const h = harness(flags, env);
  await h.invoke('set_base_url', { url: apiOrigin(server.url()) });
  return h;
}
async function wsServer(options) {
  const s = await startWsServer(options);
  cleanups.push(() => s.close());
  return s;
}
async function rawServer() {
  const s = await startRawServer();
  cleanups.push(() => s.close());
  return s;
}
const named = (h, name) => h.events.filter((e) => e.event === name);
const waitLogged = (h, line) => until(() => logMessages(h).includes(line), `log line ${JSON.stringify(line)}`);

test('generations count from 1 and a disconnect of the current one skips a number', async () => {
  const server = await wsServer();
  const h = await harnessOn(server);
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 1);
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 2);
  assert.equal(await h.invoke('doc_disconnect', { generation: 2 }), null);
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 4);
  assert.equal(named(h, 'sync:open').length, 3);
});

test('sync:open comes before the answer, and the handshake carries only the address', async () => {
  const server = await startRawServer();
  cleanups.push(() => server.close());
  const h = await harnessOn(server);
  const seen = [];
  const answer = h.call('doc_connect', { url: server.url('/docs/socket?session=s3cret&v=1') }).then((a) => {
    seen.push(...h.events.map((e) => e.event));
    return a;
  });
  assert.equal((await answer).ok, 1);
  assert.deepEqual(seen, ['sync:open']);
  assert.deepEqual(h.events[0], { event: 'sync:open', payload: null });
  const req = server.connections[0].request;
  assert.match(req, /^GET \/docs\/socket\?session=s3cret&v=1 HTTP\/1\.1\r\n/);
  assert.match(req, /\r\nSec-WebSocket-Version: 13\r\n/i);
  const key = /\r\nSec-WebSocket-Key: *(.+)\r\n/i.exec(req)[1];
  assert.equal(Buffer.from(key, 'base64').length, 16);
  for (const header of ['origin', 'cookie', 'user-agent', 'sec-websocket-protocol', 'sec-websocket-extensions'])
    assert.doesNotMatch(req, new RegExp(`\\r\\n${header}:`, 'i'), header);
  // The session id is a credential: the log hides it.
  const lines = logMessages(h);
  assert.ok(lines.includes(`[sync] connecting to ${server.url('/docs/socket?session=\u2026&v=1')}`), lines.join('\n'));
  assert.ok(lines.includes('[sync] connected'));
  assert.ok(!fs.readFileSync(h.logPath(), 'utf8').includes('s3cret'));
});

test('each doc_send is one masked, final, unfragmented text frame, in order', async () => {
  const server = await rawServer();
  const h = await harnessOn(server);
  const g = await h.invoke('doc_connect', { url: server.url() });
  const texts = ['{"t":"ops","env":{"q":"a\\"b"}}', '', 'x'.repeat(100 * 1024), 'é\nü'.repeat(300000), 'last'];
  for (const text of texts) assert.equal(await h.invoke('doc_send', { text, generation: g }), null);
  const c = server.connections[0];
  await until(() => c.frames.length >= texts.length, 'frames');
  assert.equal(c.frames.length, texts.length);
  c.frames.forEach((f, i) => {
    assert.equal(f.opcode, 1, `frame ${i} opcode`);
    assert.ok(f.fin, `frame ${i} final`);
    assert.ok(f.masked, `frame ${i} masked`);
    assert.equal(f.payload.toString('utf8'), texts[i]);
  });
});

test('server text frames reach the page unchanged and in order; binary, ping and pong do not', async () => {
  const server = await wsServer();
  const h = await harnessOn(server);
  await h.invoke('doc_connect', { url: server.url() });
  await until(() => server.connections[0], 'connection');
  const ws = server.connections[0].ws;
  const frames = ['{"t":"hello","s":"quote \\" and\\nbreak"}', 'plain', '', 'y'.repeat(100 * 1024)];
  ws.send(frames[0]);
  ws.send(Buffer.from('binary'), { binary: true });
  ws.ping('hi');
  ws.pong('ho');
  for (const f of frames.slice(1)) ws.send(f);
  await h.waitForEvents(() => named(h, 'sync:message').length >= frames.length);
  assert.deepEqual(h.events.map((e) => e.event), ['sync:open', ...frames.map(() => 'sync:message')]);
  assert.deepEqual(named(h, 'sync:message').map((e) => e.payload), frames);
  assert.equal(server.connections[0].closed, null);
});

test('the server closing a current socket: one sync:closed, then doc_send answers "sync socket closed"', async () => {
  for (const how of ['close', 'terminate']) {
    const server = await wsServer();
    const h = await harnessOn(server);
    const g = await h.invoke('doc_connect', { url: server.url() });
    await until(() => server.connections[0], 'connection');
    server.connections[0].ws[how]();
    await h.waitForEvents(() => named(h, 'sync:closed').length === 1);
    assert.deepEqual(named(h, 'sync:closed'), [{ event: 'sync:closed', payload: null }]);
    assert.ok(logMessages(h).includes('[sync] socket closed'), how);
    const a = await h.call('doc_send', { text: 'after', generation: g });
    assert.equal(a.err, 'sync socket closed', how);
  }
});

test('a second doc_connect begun while the first is connecting supersedes it', async () => {
  const server = await wsServer();
  const h = await harnessOn(server);
  server.hold();
  const first = h.call('doc_connect', { url: server.url() });
  await until(() => server.upgrades === 1, 'first upgrade');
  const second = h.call('doc_connect', { url: server.url() });
  await until(() => server.upgrades === 2, 'second upgrade');
  server.release();
  assert.equal((await first).ok, 1);
  assert.equal((await second).ok, 2);
  await waitLogged(h, '[sync] socket 1 was superseded while connecting');
  assert.equal(named(h, 'sync:open').length, 1);
  // The superseded socket is closed with no status code; the other one is live.
  await until(() => server.connections.some((c) => c.closed), 'superseded close');
  const closed = server.connections.filter((c) => c.closed);
  assert.equal(closed.length, 1);
  assert.equal(closed[0].closed.code, 1005);
  assert.equal((await h.call('doc_send', { text: 'old', generation: 1 })).err, 'sync socket was replaced');
  assert.equal(await h.invoke('doc_send', { text: 'new', generation: 2 }), null);
  const live = server.connections.find((c) => !c.closed);
  await until(() => live.messages.length === 1, 'message on the live socket');
  assert.equal(live.messages[0].data, 'new');
  await waitLogged(h, '[sync] socket 1 closed after being replaced; not reporting it');
  assert.equal(named(h, 'sync:closed').length, 0);
});

test('a failed connect while a socket is live: the live one was closed first and nothing is installed', async () => {
  const server = await wsServer();
  const gone = await startWsServer();
  const deadUrl = gone.url();
  await gone.close();
  const h = await harnessOn(server);
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 1);
  // the account API moved to where nothing listens any more
  await h.invoke('set_base_url', { url: apiOrigin(deadUrl) });
  const a = await h.call('doc_connect', { url: deadUrl });
  assert.equal(a.err, 'sync connect failed: Connection refused');
  assert.ok(logMessages(h).includes('[sync] connect FAILED: Connection refused'));
  await until(() => server.connections[0].closed, 'close of socket 1');
  assert.equal(server.connections[0].closed.code, 1005);
  assert.equal((await h.call('doc_send', { text: 'x', generation: 1 })).err, 'sync socket is not open');
  assert.equal((await h.call('doc_send', { text: 'x', generation: 0 })).err, 'sync socket is not open');
  assert.ok(logMessages(h).includes('[sync] send attempted with no open socket'));
  assert.equal(named(h, 'sync:closed').length, 0);
});

test('doc_disconnect of the current generation closes quietly; of an old one changes nothing', async () => {
  const server = await wsServer();
  const h = await harnessOn(server);
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 1);
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 2);
  // Old generation: socket 2 stays, the counter stays.
  assert.equal(await h.invoke('doc_disconnect', { generation: 1 }), null);
  assert.equal(await h.invoke('doc_disconnect', { generation: 7 }), null);
  assert.equal(await h.invoke('doc_send', { text: 'still here', generation: 2 }), null);
  await until(() => server.connections[1].messages.length === 1, 'message on socket 2');
  // Generation 0 is never a connection's: with a socket installed it is "replaced".
  assert.equal((await h.call('doc_send', { text: 'x', generation: 0 })).err, 'sync socket was replaced');
  await waitLogged(h, '[sync] dropped a send for replaced socket 0');
  // Current generation, twice.
  assert.equal(await h.invoke('doc_disconnect', { generation: 2 }), null);
  assert.equal(await h.invoke('doc_disconnect', { generation: 2 }), null);
  await until(() => server.connections[1].closed, 'close of socket 2');
  assert.equal(server.connections[1].closed.code, 1005);
  await waitLogged(h, '[sync] socket 2 closed after being replaced; not reporting it');
  assert.equal(named(h, 'sync:closed').length, 0);
  assert.equal((await h.call('doc_send', { text: 'x', generation: 2 })).err, 'sync socket is not open');
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 4);
});

test('keep-alive: pings on a fixed grid from the opening, none at the opening, and they stop with the socket', async () => {
  const server = await wsServer();
  const h = await harnessOn(server, [], { MIREL_TEST_KEEPALIVE_MS: '200' });
  const started = Date.now();
  const g = await h.invoke('doc_connect', { url: server.url() });
  await until(() => server.connections[0]?.pings.length >= 3, 'three pings');
  const c = server.connections[0];
  c.pings.slice(0, 3).forEach((at, i) => {
    // Never early: ping k is due k intervals after the connection opened.
    assert.ok(at - c.opened >= (i + 1) * 200, `ping ${i + 1} at ${at - c.opened} ms`);
    assert.ok(at - started >= (i + 1) * 200);
  });
  assert.equal(c.messages.length, 0);
  await h.invoke('doc_disconnect', { generation: g });
  await until(() => c.closed, 'close');
  const n = c.pings.length;
  await new Promise((r) => setTimeout(r, 600));
  assert.equal(c.pings.length, n);
});

test('a replaced socket whose server never answers the close is dropped after a bounded time; its late frame is not delivered', async () => {
  const server = await rawServer();
  const h = await harnessOn(server, [], { MIREL_TEST_CLOSE_TIMEOUT_MS: '300' });
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 1);
  const c = server.connections[0];
  // This server answers closes; make it stay silent for socket 1.
  c.socket.removeAllListeners('data');
  const seen = [];
  c.socket.on('data', (d) => seen.push(d));
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), 2);
  await until(() => seen.length > 0, 'close frame of socket 1');
  c.socket.write(serverFrame(1, 'too late'));
  await waitLogged(h, '[sync] socket 1 closed after being replaced; not reporting it');
  await until(() => c.ended, 'the client dropping socket 1');
  assert.equal(named(h, 'sync:message').length, 0);
  assert.equal(named(h, 'sync:closed').length, 0);
});

test('wss: SNI for host names, verification against the trusted roots and of the host name', async () => {
  const pki = makeTestPki('socket');
  const other = makeTestPki('socket-other');
  cleanups.push(() => pki.remove(), () => other.remove());
  // A leaf for another name, signed by the trusted test root.
  const openssl = (...args) => execFileSync('openssl', args, { cwd: pki.dir, stdio: ['ignore', 'ignore', 'pipe'] });
  openssl('req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', 'wrong.key',
    '-out', 'wrong.csr', '-subj', '/CN=elsewhere.example');
  fs.writeFileSync(path.join(pki.dir, 'wrong.cnf'), 'subjectAltName=DNS:elsewhere.example\nextendedKeyUsage=serverAuth\n');
  openssl('x509', '-req', '-in', 'wrong.csr', '-CA', 'root.pem', '-CAkey', 'root.key', '-CAcreateserial',
    '-out', 'wrong.pem', '-days', '2', '-extfile', 'wrong.cnf');
  const wrongName = { key: fs.readFileSync(path.join(pki.dir, 'wrong.key')), cert: fs.readFileSync(path.join(pki.dir, 'wrong.pem')) };

  const good = await wsServer({ pki, echo: true });
  const untrusted = await wsServer({ pki: other });
  const mismatched = await wsServer({ pki: wrongName });
  const h = harness(['--ca-file', pki.rootFile]);

  for (const url of [good.url(), good.url().replace('127.0.0.1', 'localhost')]) {
    // The socket's host must be the account API's.
    await h.invoke('set_base_url', { url: apiOrigin(url) });
    const g = await h.invoke('doc_connect', { url });
    await h.invoke('doc_send', { text: `over tls ${g}`, generation: g });
    await h.waitForEvents(() => named(h, 'sync:message').some((e) => e.payload === `over tls ${g}`));
  }
  // SNI names a host, never an address literal.
  assert.deepEqual(good.connections.map((c) => c.servername), [false, 'localhost']);
  for (const [name, server] of [['untrusted', untrusted], ['mismatched', mismatched]]) {
    await h.invoke('set_base_url', { url: apiOrigin(server.url()) });
    const a = await h.call('doc_connect', { url: server.url() });
    assert.match(a.err ?? `${name}: ${JSON.stringify(a)}`, /^sync connect failed: certificate verify failed/);
  }
  // Without the extra root, the test root is not trusted either.
  const plain = await harnessOn(good);
  assert.match((await plain.call('doc_connect', { url: good.url() })).err, /^sync connect failed: certificate verify failed/);
});

test('addresses that cannot be used are answered with the client\'s description', async () => {
  const server = await wsServer();
  const h = await harnessOn(server);
  const cases = [
    ['http://127.0.0.1:1/x', 'sync connect failed: invalid socket address: the scheme must be ws or wss'],
    ['no address at all', /^sync connect failed: invalid socket address: /],
    ['ws://[::1/x', /^sync connect failed: invalid socket address: /],
  ];
  for (const [url, expected] of cases) {
    const a = await h.call('doc_connect', { url });
    if (typeof expected === 'string') assert.equal(a.err, expected, url);
    else assert.match(a.err, expected, url);
  }
  // Generations were used up all the same.
  assert.equal(await h.invoke('doc_connect', { url: server.url() }), cases.length + 1);
});
