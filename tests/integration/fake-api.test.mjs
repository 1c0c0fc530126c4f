// The fake account API that the other suites and `make run` rely on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import http from 'node:http';
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import WebSocket from 'ws';
import { Step } from '@tiptap/pm/transform';
import { useFakeApi } from './lib/fake-api.mjs';
import { documentSchema, plainText } from '../fake-api/schema.mjs';
import { signInErrorStatus } from '../fake-api/client.mjs';

const PASSWORD = 'demo-password-1';
const WRITER = 'writer@demo.mirel.test';
const EDITOR = 'editor@demo.mirel.test';
const WEEKEND = '30000000-0000-4000-8000-000000000005'; // "Weekend events roundup", Wade Writer's
const LAUNCH = '30000000-0000-4000-8000-000000000001'; // "Spring launch announcement", Wren Writer's
const NEWSROOM = '20000000-0000-4000-8000-000000000001';

const api = useFakeApi();
const call = api.call;

async function signIn(email = WRITER) {
  const r = await call('POST', '/auth/login', { body: { email, password: PASSWORD } });
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body;
}

// The page's canonical JSON and the shell's signature, written independently of the fake.
function canonical(v) {
  if (v === null || typeof v !== 'object') return JSON.stringify(v) ?? 'null';
  if (Array.isArray(v)) return `[${v.map(canonical).join(',')}]`;
  return `{${Object.keys(v)
    .filter((k) => v[k] !== undefined)
    .sort()
    .map((k) => `${JSON.stringify(k)}:${canonical(v[k])}`)
    .join(',')}}`;
}
function sign(key, env) {
  const { docId, v, seq, steps, meta } = env;
  return crypto.createHmac('sha256', key).update(canonical({ docId, v, seq, steps, meta })).digest('hex');
}
const meta = { src: 'keyboard', inputTypes: ['insertText'], keyCount: 6, charDelta: 6, tsFirst: 100, tsLast: 900 };
const insert = (pos, text) => ({ stepType: 'replace', from: pos, to: pos, slice: { content: [{ type: 'text', text }] } });

// A document socket that keeps every frame it hears.
class Sock {
  constructor(sessionId) {
    this.frames = [];
    this.waiters = [];
    this.ws = new WebSocket(`${api.url.replace('http', 'ws')}/sync?session=${encodeURIComponent(sessionId)}`);
    this.ws.on('message', (d) => {
      this.frames.push(JSON.parse(d.toString()));
      this.waiters = this.waiters.filter((w) => !w());
    });
    this.closed = new Promise((r) => this.ws.on('close', (code) => r(code)));
  }
  send(frame) {
    this.ws.send(JSON.stringify(frame));
  }
  // The first frame from index `from` of kind t (and, given, matching `where`).
  next(t, from = 0, where = () => true, timeoutMs = 5000) {
    return new Promise((resolve, reject) => {
      let timer;
      const check = () => {
        const f = this.frames.slice(from).find((x) => x.t === t && where(x));
        if (f) {
          clearTimeout(timer);
          resolve(f);
        }
        return Boolean(f);
      };
      if (check()) return;
      this.waiters.push(check);
      timer = setTimeout(() => reject(new Error(`no ${t} frame; heard ${JSON.stringify(this.frames)}`)), timeoutMs);
    });
  }
  // Sends and waits for the first frame of kind t that comes after it.
  async ask(frame, t, where) {
    const from = this.frames.length;
    this.send(frame);
    return this.next(t, from, where);
  }
  close() {
    this.ws.terminate();
  }
}

async function openDoc(docId, email, { desktop = true } = {}) {
  const { accessToken } = await signIn(email);
  const r = await call('POST', `/docs/${docId}/session`, { token: accessToken, desktop });
  assert.equal(r.status, 200, JSON.stringify(r.body));
  const sock = new Sock(r.body.sessionId);
  await sock.next('hello');
  // Every connection is told who holds the document right after hello.
  await sock.next('holder');
  return { reply: r.body, sock, token: accessToken };
}

test('the entry point listens on PORT, answers health, and allows any origin', async () => {
  const proc = spawn(process.execPath, [path.resolve(import.meta.dirname, '../fake-api/server.mjs')], { env: { ...process.env, PORT: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const line = await new Promise((resolve) => readline.createInterface({ input: proc.stdout }).once('line', resolve));
    const url = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line)[1];
    const health = await fetch(`${url}/__control/health`);
    assert.equal(health.status, 200);
    const pre = await fetch(`${url}/auth/login`, { method: 'OPTIONS', headers: { origin: 'http://localhost:5173', 'access-control-request-headers': 'authorization,content-type,x-mirel-client' } });
    assert.equal(pre.status, 204);
    assert.equal(pre.headers.get('access-control-allow-origin'), '*');
    assert.match(pre.headers.get('access-control-allow-headers'), /Authorization.*Content-Type.*x-mirel-client/);
    const refused = await fetch(`${url}/me`);
    assert.equal(refused.status, 401);
    assert.equal(refused.headers.get('access-control-allow-origin'), '*');
  } finally {
    proc.kill();
  }
});

test('sign-in answers tokens and /me names the person and their workspaces', async () => {
  const login = await signIn(WRITER);
  assert.equal(login.status, 'signed_in');
  assert.ok(login.accessToken && login.refreshToken);
  const me = await call('GET', '/me', { token: login.accessToken, desktop: true });
  assert.equal(me.status, 200);
  assert.equal(me.body.user.email, WRITER);
  assert.deepEqual(
    me.body.workspaces.map((w) => [w.name, w.role]),
    [
      ['Newsroom', 'writer'],
      ['Blog', 'writer'],
    ],
  );
  assert.equal((await call('GET', '/me')).status, 401);
  assert.equal((await call('GET', '/me', { token: 'at-unknown' })).body.error, 'unauthorized');
});

test('renewal issues fresh tokens; scripted refusals and expiries take effect', async () => {
  const { accessToken, refreshToken } = await signIn();
  const renewed = await call('POST', '/auth/refresh', { body: { refreshToken } });
  assert.equal(renewed.status, 200);
  assert.notEqual(renewed.body.accessToken, accessToken);
  assert.equal((await call('GET', '/me', { token: renewed.body.accessToken })).status, 200);

  await call('POST', '/__control/script', { body: { action: 'expire_token', email: WRITER } });
  const expired = await call('GET', '/me', { token: renewed.body.accessToken });
  assert.deepEqual([expired.status, expired.body.error], [401, 'token_expired']);

  await call('POST', '/__control/script', { body: { action: 'refuse_refresh' } });
  assert.equal((await call('POST', '/auth/refresh', { body: { refreshToken } })).status, 400);
  assert.equal((await call('POST', '/auth/refresh', { body: { refreshToken } })).status, 200, 'a refusal is used once');
  assert.equal((await call('POST', '/auth/refresh', { body: { refreshToken: 'rt-nope' } })).body.error, 'invalid_grant');
});

test('the sign-in screens reach every error code', async () => {
  const writer = await signIn(WRITER);
  const outsider = await signIn('outsider@demo.mirel.test');
  const cases = [
    ['POST', '/auth/login', { email: WRITER, password: 'wrong' }, null, 400, 'invalid_credentials'],
    ['POST', '/auth/login', { email: 'unconfirmed@demo.mirel.test', password: PASSWORD }, null, 400, 'email_not_confirmed'],
    ['POST', '/auth/signup', { email: WRITER, password: 'Abc1!x', name: 'W' }, null, 409, 'user_already_exists'],
    ['POST', '/auth/signup', { email: 'new@demo.mirel.test', password: 'abcdef', name: 'N' }, null, 400, 'weak_password'],
    ['POST', '/auth/signup', { email: 'not-an-address', password: 'Abc1!x', name: 'N' }, null, 400, 'email_address_invalid'],
    ['POST', '/auth/signup', { email: 'fail-over_email_send_rate_limit@demo.mirel.test', password: 'Abc1!x', name: 'N' }, null, 429, 'over_email_send_rate_limit'],
    ['POST', '/auth/login', { email: 'fail-auth_unavailable@demo.mirel.test', password: 'x' }, null, 503, 'auth_unavailable'],
    ['POST', '/auth/forgot-password', { email: 'fail-too_many_attempts@demo.mirel.test' }, null, 429, 'too_many_attempts'],
    ['GET', '/invitations/inv-nothing-here-0001', undefined, null, 404, 'not_found'],
    ['GET', '/invitations/inv-accepted-0001', undefined, null, 410, 'accepted'],
    ['GET', '/invitations/inv-revoked-0001', undefined, null, 410, 'revoked'],
    ['GET', '/invitations/inv-expired-0001', undefined, null, 410, 'expired'],
    ['POST', '/invitations/accept', { token: 'inv-outsider-writer-0001' }, writer.accessToken, 403, 'wrong_account'],
    ['POST', '/auth/accept-invitation', { token: 'inv-outsider-writer-0001', name: 'O', password: 'Abc1!x' }, null, 409, 'account_exists'],
    ['POST', '/auth/accept-invitation', { token: 'inv-unconfirmed-writer-0001', name: 'U', password: 'Abc1!x' }, null, 409, 'account_unconfirmed'],
    ['POST', '/auth/reset-password', { accessToken: 'recovery-unknown-00000000', password: 'Abc1!xyz' }, null, 400, 'invalid_grant'],
    ['POST', '/auth/reset-password', { accessToken: 'recovery-writer-000000000001', password: PASSWORD }, null, 400, 'weak_password'],
  ];
  for (const [method, p, body, token, status, error] of cases) {
    const r = await call(method, p, { body, token });
    assert.deepEqual([r.status, r.body.error], [status, error], `${method} ${p} ${JSON.stringify(body)}`);
  }
  // Every code of the client's enumeration can be asked for by address, with its status.
  for (const [code, status] of Object.entries(signInErrorStatus)) {
    const r = await call('POST', '/auth/login', { body: { email: `fail-${code}@demo.mirel.test`, password: 'x' } });
    assert.deepEqual([r.status, r.body.error], [status, code]);
  }
  assert.match((await call('POST', '/invitations/accept', { body: { token: 'inv-outsider-writer-0001' }, token: writer.accessToken })).body.message, /sent to/);

  const joined = await call('POST', '/invitations/accept', { body: { token: 'inv-outsider-writer-0001' }, token: outsider.accessToken });
  assert.equal(joined.body.workspaceId, '20000000-0000-4000-8000-000000000002');
  const fresh = await call('POST', '/auth/accept-invitation', { body: { token: 'inv-pending-writer-0001', name: ' Nia New ', password: 'Abc1!x' } });
  assert.equal(fresh.status, 200);
  assert.equal(fresh.body.workspaceId, NEWSROOM);
  assert.ok(fresh.body.accessToken);
  const confirm = await call('POST', '/auth/signup', { body: { email: 'someone@confirm.mirel.test', password: 'Abc1!x', name: 'S' } });
  assert.equal(confirm.body.status, 'confirmation_required');
  assert.equal(confirm.body.accessToken, undefined);
});

test('the recovery link sets a new password once', async () => {
  assert.equal((await call('POST', '/auth/forgot-password', { body: { email: WRITER } })).status, 200);
  const { mail } = (await call('GET', '/__control/mail')).body;
  const token = mail.find((m) => m.to === WRITER && m.kind === 'recovery').token;
  assert.equal((await call('POST', '/auth/reset-password', { body: { accessToken: token, password: 'N3w-pass!' } })).status, 200);
  assert.equal((await call('POST', '/auth/reset-password', { body: { accessToken: token, password: 'N3w-pass!2' } })).body.error, 'invalid_grant');
  assert.equal((await call('POST', '/auth/login', { body: { email: WRITER, password: 'N3w-pass!' } })).status, 200);
});

test('the document list pages with a cursor and filters', async () => {
  const { accessToken: token } = await signIn(EDITOR);
  const list = (q = '') => call('GET', `/workspaces/${NEWSROOM}/documents${q}`, { token }).then((r) => r.body);
  const first = await list();
  assert.equal(first.total, 30);
  assert.equal(first.documents.length, 25);
  assert.ok(first.nextCursor);
  const second = await list(`?cursor=${encodeURIComponent(first.nextCursor)}`);
  assert.equal(second.documents.length, 5);
  assert.equal(second.nextCursor, null);
  const ids = new Set([...first.documents, ...second.documents].map((d) => d.id));
  assert.equal(ids.size, 30);

  const entry = first.documents[0];
  for (const key of ['id', 'number', 'title', 'status', 'labels', 'assignees', 'brief', 'startAt', 'dueAt', 'wordCount', 'openThreads']) assert.ok(key in entry, key);
  assert.equal(entry.openThreads, 1);

  const cases = [
    ['?q=lighthouse', ['Interview: the lighthouse keeper']],
    ['?status=in_review&writer=30000000', []],
    ['?q=Letters&label=none&writer=none&editor=none', ['Letters to the editor: March']],
  ];
  for (const [q, titles] of cases) assert.deepEqual((await list(q)).documents.map((d) => d.title), titles, q);
  assert.equal((await list('?cursor=garbage')).error, 'invalid_cursor');
  assert.equal((await call('GET', `/workspaces/${NEWSROOM}/documents`, { token: (await signIn('outsider@demo.mirel.test')).accessToken })).status, 404);
});

test('a document session: key for the desktop only, hello, holder, heartbeat', async () => {
  const { reply, sock } = await openDoc(WEEKEND, 'writer2@demo.mirel.test');
  try {
    assert.match(reply.sessionKey, /^[0-9a-f]{64}$/);
    assert.equal(reply.canEdit, true);
    assert.equal(reply.readOnlyReason, undefined);
    assert.equal(reply.document.title, 'Weekend events roundup');
    const holder = await sock.next('holder');
    assert.equal(holder.youHold, true);
    const ack = await sock.ask({ t: 'hb', seq: 0 }, 'hb_ack');
    assert.ok(ack.expiresAt > Date.now() + 40_000);
  } finally {
    sock.close();
  }
  const browser = await openDoc(WEEKEND, 'writer2@demo.mirel.test', { desktop: false });
  try {
    assert.equal(browser.reply.sessionKey, undefined);
    assert.equal(browser.reply.readOnlyReason, 'web_read_only');
    assert.equal(browser.reply.canEdit, false);
  } finally {
    browser.sock.close();
  }
  const unknown = new WebSocket(`${api.url.replace('http', 'ws')}/sync?session=nope`);
  const status = await new Promise((resolve) => {
    unknown.on('unexpected-response', (_req, res) => resolve(res.statusCode));
    unknown.on('open', () => resolve('open'));
    unknown.on('error', () => {});
  });
  assert.equal(status, 404);
});

test('signed envelopes are verified, applied and acknowledged; bad ones are refused', async () => {
  const { reply, sock } = await openDoc(WEEKEND, 'writer2@demo.mirel.test');
  const editor = await openDoc(WEEKEND, EDITOR);
  try {
    await sock.next('holder');
    const env = { docId: WEEKEND, v: reply.version, seq: 1, steps: [insert(1, 'Hello ')], meta };
    const ack = await sock.ask({ t: 'ops', env: { ...env, sig: sign(reply.sessionKey, env) } }, 'ops_ack');
    assert.equal(ack.version, reply.version + 1);
    const remote = await editor.sock.next('remote_ops');
    assert.deepEqual(remote.steps, env.steps);
    assert.equal(remote.authorId, reply.userId);

    const state = (await call('GET', `/__control/doc/${WEEKEND}`)).body;
    assert.equal(state.text, 'Hello Markets, music and a very small parade.');
    assert.equal(state.version, 1);
    assert.equal(state.envelopes.length, 1);
    assert.equal(state.envelopes[0].meta.src, 'keyboard');

    const next = (seq, steps = [insert(1, 'x')], v = 1) => ({ docId: WEEKEND, v, seq, steps, meta });
    const rejects = [
      ['a wrong signature', { ...next(2), sig: sign('another key', next(2)) }, 'sig_invalid'],
      ['no signature', next(3), 'sig_invalid'],
      ['a signature over other steps', { ...next(4, [insert(1, 'y')]), sig: sign(reply.sessionKey, next(4)) }, 'sig_invalid'],
      ['a repeated seq', { ...next(1), sig: sign(reply.sessionKey, next(1)) }, 'seq_violation'],
      ['an old version', { ...next(6, undefined, 0), sig: sign(reply.sessionKey, next(6, undefined, 0)) }, 'stale_version'],
      ['a step that does not fit', { ...next(7, [insert(9999, 'z')]), sig: sign(reply.sessionKey, next(7, [insert(9999, 'z')])) }, 'malformed'],
      ['no steps list', { docId: WEEKEND, v: 1, seq: 8, meta }, 'malformed'],
    ];
    for (const [what, e, reason] of rejects) assert.equal((await sock.ask({ t: 'ops', env: e }, 'ops_reject')).reason, reason, what);

    // The editor does not hold the document, so even a good signature is refused.
    const theirs = { docId: WEEKEND, v: 1, seq: 1, steps: [insert(1, 'E')], meta };
    assert.equal((await editor.sock.ask({ t: 'ops', env: { ...theirs, sig: sign(editor.reply.sessionKey, theirs) } }, 'ops_reject')).reason, 'forbidden');

    const after = (await call('GET', `/__control/doc/${WEEKEND}`)).body;
    assert.equal(after.text, state.text, 'refused envelopes change nothing');
    assert.ok(after.integrity.some((f) => f.type === 'sig_invalid' && f.source === 'server'));
    const snap = await call('GET', `/docs/${WEEKEND}/snapshot`, { token: editor.token });
    assert.equal(snap.body.version, 1);

    // The replay, applied to the empty document, rebuilds what the server holds.
    const { ops } = (await call('GET', `/docs/${WEEKEND}/replay`, { token: editor.token })).body;
    let node = documentSchema.nodeFromJSON({ type: 'doc', content: [{ type: 'paragraph' }] });
    for (const op of ops) for (const s of op.steps) node = Step.fromJSON(documentSchema, s).apply(node).doc;
    assert.equal(plainText(node), state.text);
  } finally {
    sock.close();
    editor.sock.close();
  }
});

test('key timings, integrity events and awareness are recorded', async () => {
  const { sock } = await openDoc(LAUNCH, WRITER);
  try {
    sock.send({ t: 'keys', events: [['letter', 10, 80]] });
    sock.send({ t: 'integrity', events: [{ type: 'paste_blocked', severity: 'low', at: 1, meta: { hasFiles: false } }] });
    await sock.ask({ t: 'hb', seq: 0 }, 'hb_ack');
    const state = (await call('GET', `/__control/doc/${LAUNCH}`)).body;
    assert.deepEqual(state.keys[0].events, [['letter', 10, 80]]);
    assert.equal(state.integrity[0].type, 'paste_blocked');
    assert.equal(state.integrity[0].source, 'client');
  } finally {
    sock.close();
  }
});

test('a request for the document is refused with a cooldown, then accepted', async () => {
  const writer = await openDoc(LAUNCH, WRITER);
  const editor = await openDoc(LAUNCH, EDITOR);
  try {
    assert.equal((await writer.sock.next('holder')).youHold, true);
    const asked = await writer.sock.ask({ t: 'hb', seq: 0 }, 'hb_ack').then(() => editor.sock.ask({ t: 'takeover_request' }, 'holder'));
    assert.equal(asked.holder.pending.requesterName, 'Eddie Editor');
    assert.equal(asked.youHold, false);
    writer.sock.send({ t: 'takeover_respond', accept: false });
    const result = await editor.sock.next('takeover_result');
    assert.equal(result.outcome, 'rejected');
    assert.equal(result.byName, 'Wren Writer');
    assert.ok(result.cooldownUntil > Date.now());
    assert.equal((await editor.sock.ask({ t: 'takeover_request' }, 'takeover_result')).outcome, 'refused');

    await call('POST', '/__control/reset');
  } finally {
    writer.sock.close();
    editor.sock.close();
  }
  const w = await openDoc(LAUNCH, WRITER);
  const e = await openDoc(LAUNCH, EDITOR);
  try {
    await w.sock.next('holder');
    await e.sock.ask({ t: 'takeover_request' }, 'holder');
    const from = w.sock.frames.length;
    w.sock.send({ t: 'takeover_respond', accept: true });
    assert.equal((await e.sock.next('takeover_result')).outcome, 'granted');
    assert.deepEqual(await w.sock.next('holder_lost', from), { t: 'holder_lost', reason: 'accepted', byName: 'Eddie Editor' });
  } finally {
    w.sock.close();
    e.sock.close();
  }
});

test('control: the log, scripted answers, socket faults and reset', async () => {
  const { accessToken } = await signIn();
  await call('GET', '/me', { token: accessToken, desktop: true });
  const log = (await call('GET', '/__control/log?path=/me')).body;
  assert.equal(log.requests.length, 1);
  assert.equal(log.requests[0].headers['x-mirel-client'], 'desktop');
  assert.equal(log.requests[0].method, 'GET');

  await call('POST', '/__control/script', { body: { method: 'GET', path: '/me', status: 500, body: { error: 'server_error' }, times: 2 } });
  assert.equal((await call('GET', '/me', { token: accessToken })).status, 500);
  assert.equal((await call('GET', '/me', { token: accessToken })).status, 500);
  assert.equal((await call('GET', '/me', { token: accessToken })).status, 200);

  const { reply, sock } = await openDoc(WEEKEND, 'writer2@demo.mirel.test');
  await sock.next('holder');
  await call('POST', '/__control/script', { body: { action: 'reject_ops', reason: 'rate' } });
  const env = { docId: WEEKEND, v: 0, seq: 1, steps: [insert(1, 'A')], meta };
  assert.equal((await sock.ask({ t: 'ops', env: { ...env, sig: sign(reply.sessionKey, env) } }, 'ops_reject')).reason, 'rate');
  const frames = (await call('GET', '/__control/log')).body.frames[reply.sessionId];
  assert.ok(frames.some((f) => f.dir === 'in' && f.frame.t === 'ops'));
  assert.ok(frames.some((f) => f.dir === 'out' && f.frame.t === 'hello'));

  await call('POST', '/__control/script', { body: { action: 'close_socket', sessionId: reply.sessionId, code: 4000 } });
  assert.equal(await sock.closed, 4000);

  await call('POST', '/__control/doc/' + WEEKEND, { body: { text: 'changed' } });
  await call('POST', '/__control/reset');
  assert.equal((await call('GET', `/__control/doc/${WEEKEND}`)).body.text, 'Markets, music and a very small parade.');
  assert.equal((await call('GET', '/me', { token: accessToken })).status, 401, 'reset forgets issued tokens');
});

test('control: a held answer waits for the release, one asked after the release is not held, and a reset lets every one go', async () => {
  const { accessToken } = await signIn();
  const settled = (promise) => Promise.race([promise.then(() => true), new Promise((r) => setTimeout(() => r(false), 300))]);
  await call('POST', '/__control/script', { body: { method: 'GET', path: '/me', hold: true } });
  const held = call('GET', '/me', { token: accessToken });
  assert.equal(await settled(held), false, 'held');
  assert.deepEqual((await call('POST', '/__control/release')).body, { released: 1 });
  assert.equal((await held).status, 200);

  await call('POST', '/__control/script', { body: { method: 'GET', path: '/me', hold: true, status: 503, body: { error: 'unavailable' } } });
  await call('POST', '/__control/release');
  assert.equal((await call('GET', '/me', { token: accessToken })).status, 503, 'released before it came: answered at once, as scripted');

  await call('POST', '/__control/script', { body: { method: 'GET', path: '/me', hold: true } });
  const again = call('GET', '/me', { token: accessToken });
  assert.equal(await settled(again), false, 'held');
  await call('POST', '/__control/reset');
  assert.equal((await again).status, 401, 'answered once let go, after the reset that forgot the token');
});

test('a GET with a JSON body, as the desktop shell sends it, is answered', async () => {
  const { accessToken } = await signIn();
  const { hostname, port } = new URL(api.url);
  const answer = await new Promise((resolve, reject) => {
    const req = http.request({ hostname, port, path: '/me', method: 'GET', headers: { authorization: `Bearer ${accessToken}`, 'content-type': 'application/json', 'content-length': '2', 'x-mirel-client': 'desktop' } }, (res) => {
      let text = '';
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(text) }));
    });
    req.on('error', reject);
    req.end('{}');
  });
  assert.equal(answer.status, 200);
  assert.equal(answer.body.user.email, WRITER);
});

test('holding: silence hands over from an idle holder, an admin forces, a reopened session follows on', async () => {
  await call('POST', '/__control/settings', { body: { requestWindowMs: 50 } });
  const writer = await openDoc(LAUNCH, WRITER);
  const editor = await openDoc(LAUNCH, EDITOR);
  const admin = await openDoc(LAUNCH, 'admin@demo.mirel.test');
  const pending = (f) => Boolean(f.holder?.pending);
  try {
    await writer.sock.next('holder');
    // An active holder who stays silent keeps the document.
    await editor.sock.ask({ t: 'takeover_request' }, 'holder', pending);
    assert.deepEqual(await editor.sock.next('takeover_result'), { t: 'takeover_result', outcome: 'denied', byName: 'Wren Writer' });
    await call('POST', '/__control/settings', { body: { requestWindowMs: 60_000 } });
    assert.equal((await admin.sock.ask({ t: 'takeover_request' }, 'holder', pending)).holder.pending.requesterName, 'Ada Admin');
    assert.equal((await editor.sock.ask({ t: 'takeover_request' }, 'takeover_result')).outcome, 'busy');
    writer.sock.send({ t: 'takeover_respond', accept: false });
    assert.equal((await admin.sock.next('takeover_result')).outcome, 'rejected');

    // An idle one hands it over.
    await call('POST', '/__control/settings', { body: { requestWindowMs: 50 } });
    await call('POST', `/__control/doc/${LAUNCH}`, { body: { holderState: 'idle' } });
    const from = writer.sock.frames.length;
    const mark = editor.sock.frames.length;
    const asked = await editor.sock.ask({ t: 'takeover_request' }, 'holder', pending);
    assert.equal(asked.holder.pending.silenceGrants, true);
    assert.equal((await editor.sock.next('takeover_result', mark)).outcome, 'granted');
    assert.equal((await writer.sock.next('holder_lost', from)).reason, 'timed_out');

    // Only an admin may force.
    assert.equal((await writer.sock.ask({ t: 'takeover_force' }, 'takeover_result')).outcome, 'refused');
    const lost = editor.sock.frames.length;
    assert.equal((await admin.sock.ask({ t: 'takeover_force' }, 'takeover_result')).outcome, 'granted');
    assert.deepEqual(await editor.sock.next('holder_lost', lost), { t: 'holder_lost', reason: 'admin', byName: 'Ada Admin' });

    // The admin's second window connects, then the first lets go: the new one holds.
    const again = await call('POST', `/docs/${LAUNCH}/session`, { token: admin.token, desktop: true });
    const second = new Sock(again.body.sessionId);
    try {
      assert.equal((await second.next('holder')).youHold, false);
      const before = second.frames.length;
      admin.sock.send({ t: 'release' });
      assert.equal((await second.next('holder', before)).youHold, true);
    } finally {
      second.close();
    }
  } finally {
    writer.sock.close();
    editor.sock.close();
    admin.sock.close();
  }
});

test('workflow moves follow the roles and reach open sockets', async () => {
  const writer = (await signIn(WRITER)).accessToken;
  const editor = (await signIn(EDITOR)).accessToken;
  const school = '30000000-0000-4000-8000-00000000000a'; // nothing written yet
  const move = (id, token, to, note) => call('POST', `/documents/${id}/transition`, { token, body: note ? { to, note } : { to } });
  const { sock } = await openDoc(LAUNCH, WRITER);
  try {
    const cases = [
      [school, writer, 'in_review', 409, 'nothing_written'],
      [LAUNCH, editor, 'in_review', 403, 'not_assigned'],
      [LAUNCH, writer, 'approved', 403, 'not_yours_to_change'],
      [LAUNCH, writer, 'unassigned', 409, 'invalid_transition'],
    ];
    for (const [id, token, to, status, error] of cases) {
      const r = await move(id, token, to);
      assert.deepEqual([r.status, r.body.error], [status, error], `${to} ${id}`);
    }
    assert.equal((await move(LAUNCH, writer, 'in_review')).body.document.status, 'in_review');
    const back = await move(LAUNCH, editor, 'in_progress', '  Name the districts.  ');
    assert.equal(back.body.document.reviewNote, 'Name the districts.');
    assert.deepEqual(await sock.next('document', sock.frames.findIndex((f) => f.t === 'document') + 1), { t: 'document', status: 'in_progress', reviewNote: 'Name the districts.', reviewNoteByName: 'Eddie Editor' });
  } finally {
    sock.close();
  }
  const inbox = (await call('GET', '/notifications', { token: writer })).body;
  assert.equal(inbox.notifications[0].kind, 'sent_back');
  assert.equal(inbox.unread, 4);
  const read = (await call('POST', '/notifications/read', { token: writer, body: { ids: [inbox.notifications[0].id] } })).body;
  assert.equal(read.unread, 3);
  assert.equal((await call('POST', '/notifications/clear', { token: writer })).body.notifications.length, 0);
});

test('socket faults: dropped and delayed answers, muted heartbeats, revoke, a cut connection', async () => {
  const { reply, sock } = await openDoc(WEEKEND, 'writer2@demo.mirel.test');
  const script = (body) => call('POST', '/__control/script', { body });
  const signed = (seq, v, text) => {
    const env = { docId: WEEKEND, v, seq, steps: [insert(1, text)], meta };
    return { t: 'ops', env: { ...env, sig: sign(reply.sessionKey, env) } };
  };
  try {
    await script({ rules: [{ action: 'drop_acks' }, { action: 'mute_heartbeats' }] });
    const from = sock.frames.length;
    sock.send(signed(1, 0, 'A'));
    sock.send({ t: 'hb', seq: 1 });
    // The dropped envelope was still applied: the next one builds on its version.
    assert.equal((await sock.ask(signed(2, 1, 'B'), 'ops_ack')).version, 2);
    assert.equal(sock.frames.slice(from).filter((f) => f.t === 'ops_ack').length, 1);
    assert.equal((await sock.ask({ t: 'hb', seq: 2 }, 'hb_ack')).seq, 2);
    assert.deepEqual(sock.frames.filter((f) => f.t === 'hb_ack').map((f) => f.seq), [2], 'the muted heartbeat got no answer');
    assert.equal((await call('GET', `/__control/doc/${WEEKEND}`)).body.text.slice(0, 2), 'BA');

    await script({ action: 'delay_acks', ms: 150 });
    const sent = Date.now();
    await sock.ask(signed(3, 2, 'C'), 'ops_ack');
    assert.ok(Date.now() - sent >= 140, 'the answer waited');

    await script({ action: 'revoke', docId: WEEKEND, reason: 'Access changed.' });
    assert.equal((await sock.next('revoke')).reason, 'Access changed.');
    await call('POST', '/__control/settings', { body: { leaseMs: 300 } });
    await script({ action: 'drop_socket', sessionId: reply.sessionId });
    assert.equal(await sock.closed, 1006);
    // the dropped session holds on until its lease runs out
    const kept = (await call('GET', `/__control/doc/${WEEKEND}`)).body;
    assert.deepEqual([kept.holder.state, kept.holderSessionId], ['active', reply.sessionId]);
    await new Promise((r) => setTimeout(r, 500));
    const state = (await call('GET', `/__control/doc/${WEEKEND}`)).body;
    assert.equal(state.holder.state, 'disconnected');
  } finally {
    sock.close();
  }
});

test('a reconnect: the same person\'s new session takes over the dropped one, and a late socket hears the steps it missed', async () => {
  const first = await openDoc(WEEKEND, 'writer2@demo.mirel.test');
  const env = { docId: WEEKEND, v: 0, seq: 1, steps: [insert(1, 'W')], meta };
  first.sock.close();
  await first.sock.closed;
  assert.equal((await call('GET', `/__control/doc/${WEEKEND}`)).body.holderSessionId, first.reply.sessionId);
  const open = () => call('POST', `/docs/${WEEKEND}/session`, { token: first.token, desktop: true });
  const [again, late] = [await open(), await open()];
  const second = new Sock(again.body.sessionId);
  let third;
  try {
    assert.equal((await second.next('holder')).youHold, true);
    assert.equal((await second.ask({ t: 'ops', env: { ...env, sig: sign(again.body.sessionKey, env) } }, 'ops_ack')).version, 1);
    // opened at version 0, its socket only now: it is sent the step accepted meanwhile
    third = new Sock(late.body.sessionId);
    const missed = await third.next('remote_ops');
    assert.deepEqual([missed.steps, missed.version], [env.steps, 1]);
    assert.equal((await third.next('holder')).youHold, false);
  } finally {
    second.close();
    third?.close();
  }
});

test('a free document goes to its writer on connecting; an editor has to claim it', async () => {
  const editor = await openDoc(LAUNCH, EDITOR);
  try {
    assert.deepEqual(editor.sock.frames.find((f) => f.t === 'holder'), { t: 'holder', holder: null, youHold: false });
    const claimed = await editor.sock.ask({ t: 'claim' }, 'holder');
    assert.equal(claimed.youHold, true);
    assert.equal(claimed.holder.name, 'Eddie Editor');
    const writer = await openDoc(LAUNCH, WRITER);
    try {
      assert.equal(writer.sock.frames.find((f) => f.t === 'holder').youHold, false);
      assert.equal((await writer.sock.ask({ t: 'claim' }, 'takeover_result')).outcome, 'refused');
    } finally {
      writer.sock.close();
    }
  } finally {
    editor.sock.close();
  }
  // Someone who may not edit is never given the document.
  const other = await openDoc(LAUNCH, 'writer2@demo.mirel.test');
  try {
    assert.equal(other.reply.readOnlyReason, 'insufficient_role');
    assert.equal((await other.sock.ask({ t: 'claim' }, 'takeover_result')).outcome, 'refused');
  } finally {
    other.sock.close();
  }
});

test('workspace settings refuse with the codes the dialog knows', async () => {
  const admin = (await signIn('admin@demo.mirel.test')).accessToken;
  const editor = (await signIn(EDITOR)).accessToken;
  const writer = (await signIn(WRITER)).accessToken;
  const ws = `/workspaces/${NEWSROOM}`;
  const cases = [
    ['POST', `${ws}/labels`, { name: 'feature' }, admin, 409, 'label_exists'],
    ['POST', `${ws}/invitations`, { email: WRITER, role: 'writer' }, admin, 409, 'already_a_member'],
    ['POST', `${ws}/invitations`, { email: 'someone@demo.mirel.test', role: 'editor' }, editor, 403, 'forbidden'],
    ['PATCH', `${ws}/members/10000000-0000-4000-8000-000000000001`, { role: 'editor' }, admin, 409, 'last_admin'],
    ['GET', `${ws}/log`, undefined, editor, 403, 'forbidden'],
    ['DELETE', `${ws}/bin`, undefined, editor, 403, 'forbidden'],
    ['GET', `${ws}/invitations`, undefined, writer, 403, 'forbidden'],
    ['DELETE', `${ws}/members/10000000-0000-4000-8000-000000000003`, undefined, editor, 403, 'forbidden'],
  ];
  for (const [method, p, body, token, status, error] of cases) {
    const r = await call(method, p, { body, token });
    assert.deepEqual([r.status, r.body.error], [status, error], `${method} ${p}`);
  }
  const invited = await call('POST', `${ws}/invitations`, { body: { email: 'someone@demo.mirel.test', role: 'writer' }, token: editor });
  assert.equal(invited.body.emailed, true);
  assert.equal((await call('GET', `/invitations/${invited.body.invitation.token}`)).body.invitation.workspaceName, 'Newsroom');
  assert.equal((await call('GET', `${ws}/log`, { token: admin })).body.entries[0].action, 'invitation.create');
  const quiet = await call('POST', `${ws}/invitations`, { body: { email: 'someone@nomail.mirel.test', role: 'writer' }, token: admin });
  assert.equal(quiet.body.emailed, false);
});

test('a refused body is answered 400 with the field\'s own text; an accepted one is kept as read', async () => {
  const admin = (await signIn('admin@demo.mirel.test')).accessToken;
  const ws = `/workspaces/${NEWSROOM}`;
  const thread = () => crypto.randomUUID();
  const due = '2027-03-01T23:59:59.999Z';
  const target = { targetWords: { min: 600, max: 1000 } };
  const cases = [
    ['POST', '/workspaces', { name: '   ' }, 'A workspace needs a name of 1 to 200 characters.'],
    ['PATCH', ws, { name: 'x'.repeat(201) }, 'A workspace needs a name of 1 to 200 characters.'],
    ['POST', `${ws}/labels`, { name: 'Quiet', color: 'red' }, 'A label needs a name and a colour.'],
    ['POST', `${ws}/labels`, { name: '', color: '#123456' }, 'A label needs a name and a colour.'],
    ['POST', `${ws}/invitations`, { email: 'not an address', role: 'writer' }, 'Not an email address.'],
    ['POST', `${ws}/invitations`, { email: `${'a'.repeat(320)}@demo.mirel.test`, role: 'writer' }, 'Not an email address.'],
    ['PATCH', `${ws}/members/10000000-0000-4000-8000-000000000003`, { role: 'owner' }, 'role must be admin, editor or writer.'],
    ['POST', `/docs/${LAUNCH}/comments`, { threadId: thread(), body: ' \n ' }, 'A comment needs 1 to 5000 characters.'],
    ['POST', `/docs/${LAUNCH}/comments`, { threadId: thread(), body: 'x'.repeat(5001) }, 'A comment needs 1 to 5000 characters.'],
    ['POST', `/docs/${LAUNCH}/comments`, { threadId: 'thread-1', body: 'Fine' }, 'A thread id is a UUID.'],
    ['POST', `/docs/${LAUNCH}/comments`, { threadId: thread(), body: 'Fine', quote: null }, 'A quote has at most 500 characters.'],
    ['POST', `/docs/${LAUNCH}/comments`, { threadId: thread(), body: 'Fine', anchor: { from: 0, to: 0, atVersion: 0 } }, 'An anchor has from, to and atVersion.'],
    ['PATCH', `/documents/${LAUNCH}`, { title: '  ' }, 'A title of 1 to 300 characters is needed.'],
    ['PATCH', `/documents/${LAUNCH}`, { language: 'English' }, 'not a language code'],
    ['POST', `/documents/${LAUNCH}/transition`, { to: 'in_review', note: 7 }, 'A note is a text of at most 2000 characters.'],
    ['POST', `/documents/${LAUNCH}/transition`, { to: 'done' }, 'to must be a document status.'],
    ['POST', `${ws}/documents`, { title: 'New', brief: target }, 'dueAt must be an ISO date-time in UTC.'],
    ['POST', `${ws}/documents`, { title: 'New', dueAt: '2027-03-01', brief: target }, 'dueAt must be an ISO date-time in UTC.'],
    ['PATCH', `/documents/${LAUNCH}`, { dueAt: '2027-13-01T10:00:00Z' }, 'dueAt must be an ISO date-time in UTC.'],
    ['POST', `/documents/${LAUNCH}/assign`, { startAt: '2027-03-01T10:00:00+01:00' }, 'startAt must be an ISO date-time in UTC.'],
    ['POST', `${ws}/documents`, { title: 'New', dueAt: due }, 'The brief needs a word target.'],
    ['POST', `${ws}/documents`, { title: 'New', dueAt: due, brief: { summary: 'No target' } }, 'The brief needs a word target.'],
    ['PATCH', `/documents/${LAUNCH}`, { brief: [] }, 'The brief must be an object.'],
    ['PATCH', `/documents/${LAUNCH}`, { brief: { targetWords: { min: 800, max: 600 } } }, 'max must not be below min'],
    ['PATCH', `/documents/${LAUNCH}`, { brief: { targetWords: { min: 1.5, max: 600 } } }, 'targetWords needs whole numbers min and max.'],
    ['POST', `${ws}/documents`, { title: 'New', dueAt: due, brief: { targetWords: { min: 0, max: 100001 } } }, 'targetWords needs whole numbers min and max.'],
    ['PATCH', `/documents/${LAUNCH}`, { brief: { ...target, tone: 'x'.repeat(121) } }, 'The brief\'s "tone" is not valid.'],
    ['POST', '/auth/signup', { email: 'new.person@demo.mirel.test', password: 'a-strong-password-77', name: ' ' }, 'A name is needed.'],
    ['POST', `/docs/${LAUNCH}/images`, { mime: 'image/bmp', data: 'Qk0=' }, 'Not an image type.'],
    ['POST', `/docs/${LAUNCH}/images`, { mime: 'image/png', data: 'not base64!' }, 'The image data is not Base64.'],
    ['POST', `/docs/${LAUNCH}/images`, { mime: 'image/png', data: '' }, 'The image data is not Base64.'],
    ['POST', `/docs/${LAUNCH}/images`, { mime: 'image/png', data: 'iVBORw0KGgo=', width: 0 }, 'width and height are whole numbers from 1 to 20000, or null.'],
    ['POST', `/docs/${LAUNCH}/images`, { mime: 'image/png', data: 'iVBORw0KGgo=', height: 2.5 }, 'width and height are whole numbers from 1 to 20000, or null.'],
  ];
  for (const [method, p, body, message] of cases) {
    const r = await call(method, p, { body, token: admin });
    assert.deepEqual([r.status, r.body.error, r.body.message], [400, 'invalid', message], `${method} ${p} ${JSON.stringify(body).slice(0, 80)}`);
  }
  const bad = await call('POST', '/auth/forgot-password', { body: { email: 'nobody@nowhere' } });
  assert.deepEqual([bad.status, bad.body.error], [400, 'email_address_invalid']);

  const label = await call('POST', `${ws}/labels`, { body: { name: '  Quiet  ' }, token: admin });
  assert.deepEqual(label.body.label && [label.body.label.name, label.body.label.color], ['Quiet', '#6b7280']);
  const made = await call('POST', `/docs/${LAUNCH}/comments`, { body: { threadId: thread(), body: '  Padded  ' }, token: admin });
  assert.equal(made.body.comment.body, 'Padded');
  const brief = { ...target, references: ['  https://example.com/a  '], stray: true };
  const doc = await call('POST', `${ws}/documents`, { body: { title: 'New', dueAt: due, brief }, token: admin });
  assert.deepEqual(doc.body.document.brief, { ...target, references: ['https://example.com/a'] });

  const huge = await call('POST', `/docs/${LAUNCH}/images`, { body: { mime: 'image/bmp', data: 'A'.repeat(14_000_000) }, token: admin });
  assert.deepEqual([huge.status, huge.body.error], [413, 'too_large'], 'past the limit is too large whatever else is wrong');
});

test('the bin keeps a document for the retention period and logs each step', async () => {
  const admin = (await signIn('admin@demo.mirel.test')).accessToken;
  const ws = `/workspaces/${NEWSROOM}`;
  assert.equal((await call('DELETE', `/documents/${LAUNCH}`, { token: admin })).body.retentionDays, 30);
  const bin = (await call('GET', `${ws}/bin?limit=25`, { token: admin })).body;
  assert.deepEqual([bin.total, bin.canEmpty, bin.canRestore, bin.documents[0].deletedByName], [1, true, true, 'Ada Admin']);
  assert.equal(Date.parse(bin.documents[0].purgesAt) - Date.parse(bin.documents[0].deletedAt), 30 * 86_400_000);
  await call('POST', '/__control/settings', { body: { retentionDays: 0 } });
  assert.equal('retentionDays' in (await call('GET', `${ws}/bin`, { token: admin })).body, false);
  await call('POST', `/documents/${LAUNCH}/restore`, { token: admin });
  const log = (await call('GET', `${ws}/log?limit=50`, { token: admin })).body;
  assert.deepEqual(log.entries.slice(0, 2).map((e) => e.action), ['document.unbin', 'document.delete']);
  assert.equal(log.entries.length, 50);
  const older = (await call('GET', `${ws}/log?limit=50&cursor=${log.nextCursor}`, { token: admin })).body;
  assert.deepEqual([older.entries.length, older.nextCursor], [17, null]);
});

test('taking the writer off a document takes the document from them', async () => {
  const writer = await openDoc(LAUNCH, WRITER);
  try {
    assert.equal(writer.sock.frames.find((f) => f.t === 'holder').youHold, true);
    const editor = (await signIn(EDITOR)).accessToken;
    const r = await call('POST', `/documents/${LAUNCH}/assign`, { token: editor, body: { writerId: null } });
    assert.equal(r.body.document.status, 'unassigned');
    assert.deepEqual(await writer.sock.next('holder_lost'), { t: 'holder_lost', reason: 'permission' });
    const { reply } = writer;
    const env = { docId: LAUNCH, v: 0, seq: 1, steps: [insert(1, 'x')], meta };
    assert.equal((await writer.sock.ask({ t: 'ops', env: { ...env, sig: sign(reply.sessionKey, env) } }, 'ops_reject')).reason, 'forbidden');
  } finally {
    writer.sock.close();
  }
});
