// api_call through the harness against loopback servers: the request's
// shape, token capture and stripping, renewal, error texts and the checks
// that keep the bearer token at the API's origin.
import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { Harness } from './harness.mjs';
import { until } from '../lib/until.mjs';
import { makeTestPki, startServer, logMessages } from './lib/loopback.mjs';

const NO_PROXY = { no_proxy: '*', NO_PROXY: '*', https_proxy: '', http_proxy: '', all_proxy: '' };

let pki, strangerPki, api, stranger, plain, h;

before(async () => {
  pki = makeTestPki('root');
  strangerPki = makeTestPki('stranger');
  api = await startServer({ pki });
  stranger = await startServer({ pki: strangerPki });
  plain = await startServer();
});
after(async () => {
  await Promise.all([api.close(), stranger.close(), plain.close()]);
  pki.remove();
  strangerPki.remove();
});
beforeEach(async () => {
  for (const s of [api, stranger, plain]) {
    s.requests.length = 0;
    s.handler = () => ({ status: 200, body: {} });
  }
  h = new Harness(['--ca-file', pki.rootFile], NO_PROXY);
  assert.equal(await h.invoke('set_base_url', { url: api.origin }), null);
});
afterEach(() => h.close());

const LOGIN = {
  accessToken: 'AT-1-secret',
  refreshToken: 'RT-1-secret',
  sessionId: 'doc-session-1',
  sessionKey: 'SK-1-secret',
  user: { id: 'u1', accessToken: 'nested-stays' },
};

async function signIn() {
  api.handler = () => ({ status: 200, body: LOGIN });
  const answer = await h.invoke('api_call', { method: 'POST', path: '/auth/login', body: { email: 'a@b' } });
  api.requests.length = 0;
  return answer;
}

function assertNoSecretsIn(text) {
  for (const secret of ['AT-1-secret', 'RT-1-secret', 'SK-1-secret', 'AT-2-secret', 'RT-2-secret']) {
    assert.ok(!text.includes(secret), `${secret} leaked into ${text}`);
  }
}

test('requests carry the client header, a JSON body always, and the method upper-cased', async () => {
  api.handler = () => ({ status: 200, body: { ok: true } });
  assert.deepEqual(await h.invoke('api_call', { method: 'get', path: '/shape?q=1' }), { ok: true });
  await h.invoke('api_call', { method: 'Post', path: '/shape', body: { b: 1, a: { d: [2, { z: 0, y: 1 }], c: 'é' } } });
  await h.invoke('api_call', { method: 'PATCH', path: '/shape', body: null });
  await h.invoke('api_call', { method: 'delete', path: '/shape', body: 'text' });
  const seen = api.requests.map((r) => [r.method, r.url, r.body]);
  assert.deepEqual(seen, [
    ['GET', '/shape?q=1', '{}'],
    ['POST', '/shape', '{"a":{"c":"é","d":[2,{"y":1,"z":0}]},"b":1}'],
    ['PATCH', '/shape', '{}'],
    ['DELETE', '/shape', '"text"'],
  ]);
  for (const r of api.requests) {
    assert.equal(r.headers['x-mirel-client'], 'desktop');
    assert.equal(r.headers['content-type'], 'application/json');
    assert.equal(r.headers.authorization, undefined);
    assert.equal(r.headers.expect, undefined);
  }
  assert.deepEqual(logMessages(h), [
    '[net] get /shape?q=1', '[net] get /shape?q=1 -> 200 OK',
    '[net] Post /shape', '[net] Post /shape -> 200 OK',
    '[net] PATCH /shape', '[net] PATCH /shape -> 200 OK',
    '[net] delete /shape', '[net] delete /shape -> 200 OK',
  ]);
});

test('an unsupported method sends and logs nothing', async () => {
  assert.equal((await h.call('api_call', { method: 'put', path: '/x' })).err, 'unsupported method PUT');
  assert.equal(api.requests.length, 0);
  assert.deepEqual(logMessages(h), []);
});

test('tokens and the signing key are captured and never reach the page or the log', async () => {
  const answer = await signIn();
  assert.deepEqual(answer, { sessionId: 'doc-session-1', user: { id: 'u1', accessToken: 'nested-stays' } });
  await h.invoke('api_call', { method: 'GET', path: '/me' });
  assert.equal(api.requests[0].headers.authorization, 'Bearer AT-1-secret');
  const payload = '{"docId":"d","seq":1}';
  const expected = crypto.createHmac('sha256', 'SK-1-secret').update(payload).digest('hex');
  assert.equal(await h.invoke('sign_envelope', { sessionId: 'doc-session-1', payload }), expected);
  const log = h.logLines().join('\n');
  assertNoSecretsIn(log);
  assert.ok(!log.includes('doc-session-1'), 'the document-session id is hidden in the log');
  assert.ok(logMessages(h).includes('[net] captured a signing key for session …'));
});

test('a 401 renews once and resends with the new token', async () => {
  await signIn();
  let docs = 0;
  api.handler = (r) => {
    if (r.url === '/auth/refresh') return { status: 200, body: { accessToken: 'AT-2-secret', refreshToken: 'RT-2-secret' } };
    docs += 1;
    return docs === 1 ? { status: 401, body: { error: 'expired' } } : { status: 200, body: { docs: [], accessToken: 'AT-3' } };
  };
  assert.deepEqual(await h.invoke('api_call', { method: 'GET', path: '/docs' }), { docs: [] });
  const [first, renewal, resend] = api.requests;
  assert.equal(api.requests.length, 3);
  assert.equal(first.headers.authorization, 'Bearer AT-1-secret');
  assert.equal(renewal.method, 'POST');
  assert.equal(renewal.body, '{"refreshToken":"RT-1-secret"}');
  assert.equal(renewal.headers.authorization, undefined, 'the renewal carries no bearer token');
  assert.equal(renewal.headers['x-mirel-client'], 'desktop');
  assert.equal(resend.headers.authorization, 'Bearer AT-2-secret');
  assert.equal(resend.body, '{}');
  assert.deepEqual(logMessages(h).slice(-7), [
    '[net] GET /docs', '[net] GET /docs -> 401 Unauthorized',
    '[net] 401 - renewing the session',
    '[net] POST /auth/refresh', '[net] POST /auth/refresh -> 200 OK',
    '[net] GET /docs', '[net] GET /docs -> 200 OK',
  ]);
  // The resend's own capture holds from now on.
  await h.invoke('api_call', { method: 'GET', path: '/me' });
  assert.equal(api.requests.at(-1).headers.authorization, 'Bearer AT-3');
  assertNoSecretsIn(h.logLines().join('\n'));
});

test('a refused renewal ends the session and answers the first 401', async () => {
  await signIn();
  api.handler = (r) => (r.url === '/auth/refresh'
    ? { status: 400, body: { error: 'refresh_invalid' } }
    : { status: 401, body: { error: 'expired' } });
  const a = await h.call('api_call', { method: 'GET', path: '/docs' });
  assert.equal(a.err, '{"__mirel_error":true,"body":{"error":"expired"},"status":401}');
  assert.ok(logMessages(h).includes('[net] refresh refused - the session is over'));
  api.handler = () => ({ status: 200, body: {} });
  await h.invoke('api_call', { method: 'GET', path: '/me' });
  assert.equal(api.requests.at(-1).headers.authorization, undefined);
  assert.equal((await h.call('sign_envelope', { sessionId: 'doc-session-1', payload: 'p' })).err,
    'no signing key for that document session');
});

test('a second 401 after the renewal is answered, never renewed again', async () => {
  await signIn();
  let docs = 0;
  api.handler = (r) => {
    if (r.url === '/auth/refresh') return { status: 200, body: { accessToken: 'AT-2-secret' } };
    docs += 1;
    return { status: 401, body: { error: docs === 1 ? 'first' : 'second' } };
  };
  const a = await h.call('api_call', { method: 'GET', path: '/docs' });
  assert.equal(a.err, '{"__mirel_error":true,"body":{"error":"second"},"status":401}');
  assert.equal(api.requests.filter((r) => r.url === '/auth/refresh').length, 1);
  assert.equal(api.requests.length, 3);
  // The renewal's token stays held, and so does the old refresh token.
  api.handler = () => ({ status: 200, body: {} });
  await h.invoke('api_call', { method: 'GET', path: '/me' });
  assert.equal(api.requests.at(-1).headers.authorization, 'Bearer AT-2-secret');
});

test('no renewal without a refresh token, nor for the renewal path itself', async () => {
  api.handler = () => ({ status: 401, body: { error: 'no' } });
  const a = await h.call('api_call', { method: 'GET', path: '/me' });
  assert.equal(a.err, '{"__mirel_error":true,"body":{"error":"no"},"status":401}');
  await signIn();
  api.handler = () => ({ status: 401, body: {} });
  const b = await h.call('api_call', { method: 'POST', path: '/auth/refresh', body: { refreshToken: 'x' } });
  assert.equal(b.err, '{"__mirel_error":true,"body":{},"status":401}');
  assert.equal(api.requests.length, 1);
  assert.ok(!logMessages(h).includes('[net] 401 - renewing the session'));
});

test('a renewal that gets no answer fails the call and keeps the tokens', async () => {
  await signIn();
  api.handler = (r) => (r.url === '/auth/refresh' ? { destroy: true } : { status: 401, body: {} });
  const a = await h.call('api_call', { method: 'GET', path: '/docs' });
  assert.ok(a.err && !a.err.startsWith('{'), `a client error text: ${a.err}`);
  assert.ok(logMessages(h).some((l) => l.startsWith('[net] POST /auth/refresh FAILED: ')));
  api.handler = () => ({ status: 200, body: {} });
  await h.invoke('api_call', { method: 'GET', path: '/me' });
  assert.equal(api.requests.at(-1).headers.authorization, 'Bearer AT-1-secret');
});

test('answers: error texts, non-JSON, empty, arrays and unknown statuses', async () => {
  const cases = [
    [{ status: 403, body: { error: 'forbidden' } }, { err: '{"__mirel_error":true,"body":{"error":"forbidden"},"status":403}' }, '403 Forbidden'],
    [{ status: 500, raw: '<html>oops</html>', headers: { 'content-type': 'text/html' } }, { err: '{"__mirel_error":true,"body":{},"status":500}' }, '500 Internal Server Error'],
    [{ status: 404, body: [1, 'two'] }, { err: '{"__mirel_error":true,"body":[1,"two"],"status":404}' }, '404 Not Found'],
    [{ status: 204 }, { ok: {} }, '204 No Content'],
    [{ status: 200, raw: 'not json' }, { ok: {} }, '200 OK'],
    [{ status: 200, body: [{ accessToken: 'x' }] }, { ok: [{ accessToken: 'x' }] }, '200 OK'],
    [{ status: 201, body: 42 }, { ok: 42 }, '201 Created'],
    [{ status: 200, body: { z: 1, a: { y: 2, b: 3 } } }, { ok: { a: { b: 3, y: 2 }, z: 1 } }, '200 OK'],
    [{ status: 299, body: { fine: true } }, { ok: { fine: true } }, '299 <unknown status code>'],
    [{ status: 302, headers: { location: `${stranger.origin}/x` } }, { err: '{"__mirel_error":true,"body":{},"status":302}' }, '302 Found'],
  ];
  for (const [answer, expected, statusLine] of cases) {
    api.handler = () => answer;
    const got = await h.call('api_call', { method: 'GET', path: '/case' });
    delete got.id;
    assert.deepEqual(got, expected, JSON.stringify(answer));
    assert.equal(logMessages(h).at(-1), `[net] GET /case -> ${statusLine}`);
  }
  assert.equal(stranger.requests.length, 0, 'redirects are not followed');
});

test('a server whose certificate is not from a trusted root gets no request', async () => {
  assert.equal(await h.invoke('set_base_url', { url: stranger.origin }), null);
  const a = await h.call('api_call', { method: 'GET', path: '/me' });
  assert.match(a.err, /certificate/i);
  assert.equal(stranger.requests.length, 0);
  assert.match(logMessages(h).at(-1), /^\[net\] GET \/me FAILED: .*certificate/i);
  // Without --ca-file the test root itself is not trusted either.
  const bare = new Harness([], NO_PROXY);
  try {
    await bare.invoke('set_base_url', { url: api.origin });
    const b = await bare.call('api_call', { method: 'GET', path: '/me' });
    assert.match(b.err, /certificate/i);
    assert.equal(api.requests.length, 0);
  } finally {
    await bare.close();
  }
});

test('two calls at once are answered independently, a sync command meanwhile at once', async () => {
  let releaseSlow;
  const slowMayAnswer = new Promise((resolve) => { releaseSlow = resolve; });
  api.handler = async (r) => {
    if (r.url === '/slow') {
      await slowMayAnswer;
      return { status: 200, body: { which: 'slow' } };
    }
    return { status: 200, body: { which: 'fast' } };
  };
  const order = [];
  const slow = h.call('api_call', { method: 'GET', path: '/slow' }).then((a) => { order.push('slow'); return a; });
  await until(() => api.requests.length >= 1, 'the slow request at the server', { interval: 10 });
  const fast = h.call('api_call', { method: 'GET', path: '/fast' }).then((a) => { order.push('fast'); return a; });
  assert.deepEqual((await fast).ok, { which: 'fast' });
  assert.equal(await h.invoke('log_line', { line: 'while waiting' }), null);
  releaseSlow();
  assert.deepEqual((await slow).ok, { which: 'slow' });
  assert.deepEqual(order, ['fast', 'slow']);
});

test('paths that would leave the API origin are refused before any request', async () => {
  await signIn();
  for (const path of ['me', '@127.0.0.1:1/x', `.evil.example/x`, '', ':8443/x', '?q=1']) {
    const a = await h.call('api_call', { method: 'GET', path });
    assert.match(a.err, /^invalid path: /, `path ${JSON.stringify(path)}`);
  }
  assert.equal(api.requests.length, 0);
  assert.ok(!logMessages(h).some((l) => l.includes('GET')), 'refused paths write no request lines');
});

test('a path holding NUL, CR or LF is refused before any request, never cut short', async () => {
  await signIn();
  for (const path of ['/me\u0000/../admin', '/me\u0000', '/a\r\nX-Injected: 1', '/a\nb']) {
    const a = await h.call('api_call', { method: 'GET', path });
    assert.equal(a.ok, undefined, `path ${JSON.stringify(path)}`);
    assert.equal(a.err, 'Bad path', `path ${JSON.stringify(path)}`);
  }
  assert.equal(api.requests.length, 0);
  // eslint-disable-next-line no-control-regex -- looking for raw control characters is the point
  assert.ok(logMessages(h).every((l) => !/[\u0000-\u001f]/.test(l)), 'the log holds no raw control character');
});

test('secret path segments are hidden in the log', async () => {
  await h.invoke('api_call', { method: 'GET', path: '/invitations/inv-token-123' });
  await h.invoke('api_call', { method: 'GET', path: '/public/shares/share-token-9/export/docx' });
  const log = logMessages(h);
  assert.deepEqual(log, [
    '[net] GET /invitations/…', '[net] GET /invitations/… -> 200 OK',
    '[net] GET /public/shares/…/export/docx', '[net] GET /public/shares/…/export/docx -> 200 OK',
  ]);
  assert.equal(api.requests[0].url, '/invitations/inv-token-123');
});

test('plain http on loopback through set_base_url; a new origin drops the credentials', async () => {
  await signIn();
  assert.equal(await h.invoke('set_base_url', { url: plain.origin }), null);
  plain.handler = () => ({ status: 200, body: { plain: true } });
  assert.deepEqual(await h.invoke('api_call', { method: 'GET', path: '/me' }), { plain: true });
  assert.equal(plain.requests.length, 1);
  assert.equal(plain.requests[0].headers.authorization, undefined);
  assert.equal(plain.requests[0].headers['x-mirel-client'], 'desktop');
  assert.match((await h.call('sign_envelope', { sessionId: 'doc-session-1', payload: 'p' })).err, /no signing key/);
  // clear_session keeps the base URL.
  assert.equal(await h.invoke('clear_session'), null);
  await h.invoke('api_call', { method: 'GET', path: '/again' });
  assert.equal(plain.requests.length, 2);
  const refused = await h.call('set_base_url', { url: 'http://example.com' });
  assert.match(refused.err, /^invalid base URL: /);
  await h.invoke('api_call', { method: 'GET', path: '/still-plain' });
  assert.equal(plain.requests.at(-1).url, '/still-plain');
});
