// Hostile loopback servers against the shell through the harness: answers
// that are too deep, too large, cut short or never finished; tokens that
// would go to another origin or break a header; sockets to other hosts or
// never answered; a log path planted by someone else. Each case must end in
// a clear error (or the documented empty answer) with the shell still up.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { Harness } from './harness.mjs';
import { startServer, logMessages } from './lib/loopback.mjs';
import { startRawServer, until } from './lib/socket-servers.mjs';

const NO_PROXY = { no_proxy: '*', NO_PROXY: '*', https_proxy: '', http_proxy: '', all_proxy: '' };
const cleanups = [];
after(async () => {
  for (const c of cleanups.reverse()) await c();
});

function harness(env = {}) {
  const h = new Harness([], { ...NO_PROXY, ...env });
  cleanups.push(() => h.close());
  return h;
}

// A plain TCP server whose `answer(socket, request)` writes whatever bytes it likes.
async function rawHttp(answer) {
  const sockets = new Set();
  const srv = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
    let head = '';
    socket.on('data', (chunk) => {
      if (head === null) return;
      head += chunk.toString('latin1');
      const end = head.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/^content-length: *(\d+)/im.exec(head)?.[1] ?? 0);
      if (head.length < end + 4 + length) return;
      const request = head;
      head = null;
      answer(socket, request);
    });
  });
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  const server = {
    origin: `http://127.0.0.1:${srv.address().port}`,
    port: srv.address().port,
    close: () => new Promise((resolve) => {
      for (const s of sockets) s.destroy();
      srv.close(() => resolve());
    }),
  };
  cleanups.push(server.close);
  return server;
}

const head = (status, headers = {}) =>
  `HTTP/1.1 ${status}\r\n` + Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + '\r\n';

// Writes `total` bytes of `[0,0,…` in chunks, stopping when the peer goes.
function stream(socket, total, { chunked = false } = {}) {
  const piece = Buffer.from('[' + '0,'.repeat(512 * 1024));
  let sent = 0;
  const more = () => {
    while (sent < total && !socket.destroyed) {
      const body = piece.subarray(0, Math.min(piece.length, total - sent));
      sent += body.length;
      const data = chunked ? Buffer.concat([Buffer.from(body.length.toString(16) + '\r\n'), body, Buffer.from('\r\n')]) : body;
      if (!socket.write(data)) return socket.once('drain', more);
    }
  };
  more();
}

test('answers that break off, cannot be held or nest too deep fail the call, and the shell goes on', async () => {
  const deep = '['.repeat(200000) + ']'.repeat(200000);
  const cases = [
    ['fewer bytes than Content-Length', (s) => s.end(head('200 OK', { 'Content-Length': 100 }) + '{"a":1}'), /transfer closed|partial/i],
    ['a reset in the middle of the body', (s) => {
      s.write(head('200 OK', { 'Content-Length': 100 }) + '{"a":');
      setTimeout(() => s.resetAndDestroy(), 50);
    }, /./],
    ['a chunked body that never ends properly', (s) => s.end(head('200 OK', { 'Transfer-Encoding': 'chunked' }) + '5\r\n{"a":\r\n'), /./],
    ['headers over the client\'s limit', (s) => s.end(head('200 OK', { 'X-Big': 'x'.repeat(200 * 1024), 'Content-Length': 2 }) + '{}'), /./],
    ['a Content-Length of 10 GB', (s) => {
      s.write(head('200 OK', { 'Content-Length': 10 * 1024 ** 3 }));
      stream(s, 1024 * 1024);
    }, /larger than 33554432 bytes/],
    ['a chunked body past the limit', (s) => {
      s.write(head('200 OK', { 'Transfer-Encoding': 'chunked' }));
      stream(s, 40 * 1024 * 1024, { chunked: true });
    }, /larger than 33554432 bytes/],
    ['a 2xx body nested 200,000 deep', (s) => s.end(head('200 OK', { 'Content-Length': deep.length }) + deep), /^JSON nested deeper than 5000 levels$/],
    ['an error body nested 200,000 deep', (s) => s.end(head('500 Internal Server Error', { 'Content-Length': deep.length }) + deep), /^JSON nested deeper than 5000 levels$/],
  ];
  const h = harness();
  for (const [name, answer, expected] of cases) {
    const server = await rawHttp((socket, request) => {
      if (request.startsWith('GET /fine ')) return socket.end(head('200 OK', { 'Content-Length': 11 }) + '{"fine":42}');
      answer(socket);
    });
    await h.invoke('set_base_url', { url: server.origin });
    const a = await h.call('api_call', { method: 'GET', path: '/hostile' });
    assert.ok('err' in a, `${name}: answered ${JSON.stringify(a).slice(0, 200)}`);
    assert.match(a.err, expected, name);
    const lines = logMessages(h).filter((l) => l.startsWith('[net] GET /hostile'));
    assert.equal(lines.at(-1).startsWith('[net] GET /hostile FAILED: '), true, `${name}: ${lines.at(-1)}`);
    assert.ok(!lines.some((l) => l.includes('->')), `${name}: logged as answered`);
    assert.deepEqual(await h.invoke('api_call', { method: 'GET', path: '/fine' }), { fine: 42 }, name);
    await server.close();
  }
});

test('an empty or non-JSON body is still the empty object, and a lone surrogate reads as U+FFFD', async () => {
  const api = await startServer();
  cleanups.push(() => api.close());
  const h = harness();
  await h.invoke('set_base_url', { url: api.origin });
  const cases = [
    [{ raw: '' }, {}],
    [{ raw: 'not json at all' }, {}],
    [{ raw: '{"title":"a\\ud800b","k\\udc00":["\\ud83d\\ude00"]}' }, { title: 'a\ufffdb', 'k\ufffd': ['\u{1F600}'] }],
  ];
  for (const [answer, expected] of cases) {
    api.handler = () => ({ status: 200, ...answer });
    assert.deepEqual(await h.invoke('api_call', { method: 'GET', path: '/doc' }), expected, answer.raw);
  }
  api.handler = () => ({ status: 409, raw: '{"message":"x\\udbff"}' });
  assert.deepEqual(JSON.parse((await h.call('api_call', { method: 'GET', path: '/doc' })).err),
    { __mirel_error: true, body: { message: 'x\ufffd' }, status: 409 });
});

test('a server that stops sending fails the call instead of holding it', async () => {
  const cases = [
    ['no answer at all', () => {}],
    ['headers, then nothing', (s) => s.write(head('200 OK', { 'Content-Length': 10 }) + '{"a"')],
  ];
  const h = harness({ MIREL_TEST_STALL_SECS: '1' });
  for (const [name, answer] of cases) {
    const server = await rawHttp((socket) => answer(socket));
    await h.invoke('set_base_url', { url: server.origin });
    const a = await h.call('api_call', { method: 'GET', path: '/slow' });
    assert.match(a.err ?? JSON.stringify(a), /too slow|timed? ?out/i, name);
    await server.close();
  }
});

test('a token captured after the origin changed is not kept, nor sent to the new origin', async () => {
  const oldApi = await startServer();
  const newApi = await startServer();
  cleanups.push(() => oldApi.close(), () => newApi.close());
  const h = harness();
  await h.invoke('set_base_url', { url: oldApi.origin });
  let answerLogin;
  oldApi.handler = () => new Promise((resolve) => {
    answerLogin = () => resolve({ status: 200, body: { accessToken: 'OLD-AT', refreshToken: 'OLD-RT', sessionId: 's', sessionKey: 'OLD-SK' } });
  });
  const login = h.invoke('api_call', { method: 'POST', path: '/auth/login', body: {} });
  await until(() => answerLogin, 'the login to reach the old origin');
  await h.invoke('set_base_url', { url: newApi.origin });
  answerLogin();
  assert.deepEqual(await login, { sessionId: 's' });
  newApi.handler = () => ({ status: 401, body: { message: 'who are you' } });
  await h.call('api_call', { method: 'GET', path: '/me' });
  assert.deepEqual(newApi.requests.map((r) => [r.url, r.headers.authorization]), [['/me', undefined]]);
  assert.match((await h.call('sign_envelope', { sessionId: 's', payload: 'p' })).err, /no signing key/);
});

test('error bodies lose their secrets, and a token that would break a header is refused', async () => {
  const api = await startServer();
  cleanups.push(() => api.close());
  const h = harness();
  await h.invoke('set_base_url', { url: api.origin });
  api.handler = () => ({ status: 403, body: { accessToken: 'AT-x', refreshToken: 'RT-x', sessionKey: 'SK-x', message: 'no', user: { accessToken: 'nested-stays' } } });
  const refused = await h.call('api_call', { method: 'GET', path: '/x' });
  assert.deepEqual(JSON.parse(refused.err), { __mirel_error: true, body: { message: 'no', user: { accessToken: 'nested-stays' } }, status: 403 });

  for (const token of ['AT\r\nX-Injected: 1', 'AT\nX', 'A\u0000T', 'AT\u007f']) {
    for (const key of ['accessToken', 'refreshToken']) {
      api.handler = () => ({ status: 200, body: { [key]: token } });
      const a = await h.call('api_call', { method: 'POST', path: '/auth/login', body: {} });
      assert.equal(a.err, 'refused a token holding control characters', JSON.stringify(token));
    }
  }
  api.requests.length = 0;
  api.handler = () => ({ status: 200, body: {} });
  await h.invoke('api_call', { method: 'GET', path: '/after' });
  assert.equal(api.requests[0].headers.authorization, undefined);
  assert.equal(api.requests[0].headers['x-injected'], undefined);
});

test('the document socket goes only to the account API\'s origin, without a user part, and an unanswered upgrade fails in bounded time', async () => {
  let upgrades = 0;
  const held = [];
  const silent = net.createServer((socket) => {
    upgrades++;
    held.push(socket);
    socket.on('error', () => {});
  });
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  cleanups.push(() => new Promise((resolve) => {
    held.forEach((s) => s.destroy());
    silent.close(resolve);
  }));
  const port = silent.address().port;
  const h = harness({ MIREL_TEST_CONNECT_TIMEOUT_MS: '300' });
  await h.invoke('set_base_url', { url: `http://127.0.0.1:${port}` });
  const origin = 'sync connect failed: the socket address must be on the account API\'s origin';
  const refused = [
    [`ws://localhost:${port}/socket?session=s`, origin],
    [`ws://127.0.0.2:${port}/socket`, origin],
    // another service on the same host
    [`ws://127.0.0.1:${port + 1}/sync?session=s`, origin],
    [`wss://127.0.0.1:${port}/sync?session=s`, origin],
    // credentials in the address: refused, and never written to the log
    [`ws://usr-n4me:pa55word@127.0.0.1:${port}/sync?session=s`, 'sync connect failed: the socket address must not carry a user name or password'],
    [`ws://usr-n4me@127.0.0.1:${port}/sync`, 'sync connect failed: the socket address must not carry a user name or password'],
  ];
  for (const [url, expected] of refused) assert.equal((await h.call('doc_connect', { url })).err, expected, url);
  assert.equal(upgrades, 0);
  assert.ok(!logMessages(h).join('\n').includes('pa55word'), 'a password reached the log');
  assert.ok(!logMessages(h).join('\n').includes('usr-n4me'), 'a user name reached the log');
  const a = await h.call('doc_connect', { url: `ws://127.0.0.1:${port}/socket?session=s` });
  assert.match(a.err ?? JSON.stringify(a), /^sync connect failed: /);
  assert.equal(upgrades, 1);
  assert.ok(!logMessages(h).join('\n').includes('session=s'), 'the session id reached the log');
});

test('a log path planted by someone else neither blocks nor receives lines; redaction ignores case', async () => {
  const h = harness();
  await h.close();
  cleanups.pop();
  const cases = [
    ['a FIFO', (p) => execFileSync('mkfifo', [p])],
    ['a file owned by someone else', (p) => {
      fs.writeFileSync(p, 'theirs\n', { mode: 0o666 });
      fs.chownSync(p, 65534, 65534);
    }],
    ['a link to a file of ours', (p) => {
      fs.writeFileSync(`${p}.target`, 'ours\n');
      fs.symlinkSync(`${p}.target`, p);
    }],
  ];
  for (const [name, plant] of cases) {
    const next = harness();
    const log = next.logPath();
    plant(log);
    assert.equal(await next.invoke('log_line', { line: 'hello' }), null, name);
    assert.equal(await next.invoke('set_base_url', { url: 'http://127.0.0.1:8802' }), null, name);
    if (!fs.lstatSync(log).isFIFO()) assert.ok(!fs.readFileSync(log, 'utf8').includes('hello'), name);
    if (fs.existsSync(`${log}.target`)) assert.equal(fs.readFileSync(`${log}.target`, 'utf8'), 'ours\n', name);
  }
  const api = await startServer();
  cleanups.push(() => api.close());
  const plain = harness();
  await plain.invoke('set_base_url', { url: api.origin });
  for (const p of ['/Invitations/SECRET-1', '/PUBLIC/Shares/SECRET-2/x', '/x?Session=SECRET-3']) {
    await plain.invoke('api_call', { method: 'GET', path: p });
  }
  const text = logMessages(plain).join('\n');
  for (const secret of ['SECRET-1', 'SECRET-2', 'SECRET-3']) assert.ok(!text.includes(secret), `${secret} in ${text}`);
  assert.ok(text.includes('/Invitations/…'), text);
});

test('a text message that ends inside a character ends the socket instead of reaching the page changed', async () => {
  const server = await startRawServer();
  cleanups.push(() => server.close());
  const h = harness();
  await h.invoke('set_base_url', { url: new URL(server.url()).origin.replace(/^ws/, 'http') });
  await h.invoke('doc_connect', { url: server.url() });
  await until(() => server.connections[0]?.request, 'the upgrade');
  // ".a" and the first byte of a two-byte character, then an empty final continuation
  server.connections[0].socket.write(Buffer.from([0x81, 2, 0x6f, 0x6b, 0x01, 3, 0x2e, 0x61, 0xc3, 0x80, 0]));
  await h.waitForEvents((events) => events.some((e) => e.event === 'sync:closed'));
  assert.deepEqual(h.events.filter((e) => e.event === 'sync:message').map((e) => e.payload), ['ok']);
});
