// The fake account API's images, comment threads and versions: the rules the
// editor's browser tests rely on, checked at the HTTP level.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import WebSocket from 'ws';
import { useFakeApi } from './lib/fake-api.mjs';
import { landscapePng } from '../fake-api/png.mjs';
import { Step } from '@tiptap/pm/transform';
import { documentSchema } from '../fake-api/schema.mjs';

const LAUNCH = '30000000-0000-4000-8000-000000000001'; // Wren's, with a picture and two threads
const THREAD = '80000000-0000-4000-8000-000000000001';
const INTERVIEW = '30000000-0000-4000-8000-000000000003'; // more than 10,000 versions

const api = useFakeApi();
const tokens = {};
// a reset forgets every session: sign everyone in again
beforeEach(async () => {
  for (const who of ['writer', 'writer2', 'editor']) {
    tokens[who] = await api.signIn(`${who}@demo.mirel.test`);
  }
});

// A call as one of the signed-in demo people.
const call = (method, p, { as, ...options } = {}) => api.call(method, p, { ...options, token: as && tokens[as] });

const png = landscapePng(16, 9).toString('base64');

test('image uploads: who may add one, and what the store refuses', async () => {
  const cases = [
    ['writer', { mime: 'image/png', data: png, width: 16, height: 9 }, 200],
    ['editor', { mime: 'image/png', data: png, width: null, height: null }, 200],
    ['writer2', { mime: 'image/png', data: png }, 403, 'forbidden'],
    ['writer', { mime: 'image/svg+xml', data: png }, 400, 'invalid'],
    ['writer', { mime: 'image/png', data: 'not base64!' }, 400, 'invalid'],
    ['writer', { mime: 'image/png', data: png, width: 20001, height: 9 }, 400, 'invalid'],
    ['writer', { mime: 'image/jpeg', data: png }, 400, 'unreadable_image'],
    ['writer', { mime: 'image/png', data: 'A'.repeat(13_982_039) }, 413, 'too_large'],
  ];
  for (const [as, body, status, error] of cases) {
    const r = await call('POST', `/docs/${LAUNCH}/images`, { as, body });
    assert.equal(r.status, status, `${as} ${JSON.stringify(body).slice(0, 60)}`);
    if (error) assert.equal(r.body.error, error);
    else assert.deepEqual(await call('GET', `/docs/${LAUNCH}/images/${r.body.imageId}`, { as: 'writer2' }).then((g) => g.body), { mime: 'image/png', data: png });
  }
  assert.equal((await call('GET', `/docs/${LAUNCH}/images/90000000-0000-4000-8000-000000000001`, { as: 'writer' })).body.mime, 'image/png');
  assert.equal((await call('GET', `/docs/${LAUNCH}/images/nope`, { as: 'writer' })).status, 404);
});

test('threads: anchors placed by the fake, replies, edits by their author only, resolving', async () => {
  const session = (await call('POST', `/docs/${LAUNCH}/session`, { as: 'writer2' })).body;
  const sock = new WebSocket(`${api.url.replace('http', 'ws')}/sync?session=${session.sessionId}`);
  const frames = [];
  sock.on('message', (d) => frames.push(JSON.parse(d.toString())));
  await new Promise((r) => sock.once('open', r));
  try {
    const { version } = (await call('GET', `/__control/doc/${LAUNCH}`)).body;
    const create = (anchor, body = 'Until when?') =>
      call('POST', `/docs/${LAUNCH}/comments`, { as: 'writer2', body: { threadId: crypto.randomUUID(), body, quote: 'late hours', anchor } });
    // "late hours" lies at 95..105 in the seeded document (after the picture)
    const placed = await create({ from: 95, to: 105, atVersion: version });
    assert.equal(placed.status, 200);
    assert.equal(placed.body.anchorError, undefined);
    const after = (await call('GET', `/__control/doc/${LAUNCH}`)).body;
    assert.equal(after.version, version + 1);
    assert.match(JSON.stringify(after.doc), new RegExp(`"threadId":"${placed.body.threadId}","resolved":false}}],"text":"late hours"`));
    for (const [anchor, error] of [
      [{ from: 95, to: 105, atVersion: version }, 'stale_version'],
      [{ from: 95, to: 9999, atVersion: version + 1 }, 'out_of_range'],
    ]) {
      assert.equal((await create(anchor)).body.anchorError, error);
    }
    assert.equal((await create(undefined, '   ')).status, 400);
    assert.equal((await call('POST', `/docs/${LAUNCH}/comments`, { as: 'writer2', body: { threadId: 'x', body: 'b' } })).status, 400);

    assert.equal((await call('POST', `/docs/${LAUNCH}/comments/${THREAD}/reply`, { as: 'writer', body: { body: 'North and Quay.' } })).status, 200);
    const [seeded] = (await call('GET', `/docs/${LAUNCH}/comments`, { as: 'writer' })).body.threads.filter((t) => t.threadId === THREAD);
    assert.deepEqual(seeded.comments.map((c) => [c.body, c.mine]), [['Can we name the three districts here?', false], ['North and Quay.', true]]);
    const [editorsComment, own] = seeded.comments;
    assert.equal((await call('PATCH', `/docs/${LAUNCH}/comments/${editorsComment.id}`, { as: 'writer', body: { body: 'mine now' } })).status, 403);
    const edited = await call('PATCH', `/docs/${LAUNCH}/comments/${own.id}`, { as: 'writer', body: { body: 'North, Quay.' } });
    assert.ok(edited.body.comment.editedAt);

    assert.equal((await call('POST', `/docs/${LAUNCH}/comments/${THREAD}/resolve`, { as: 'writer' })).status, 200);
    const resolved = (await call('GET', `/__control/doc/${LAUNCH}`)).body;
    assert.match(JSON.stringify(resolved.doc), new RegExp(`"threadId":"${THREAD}","resolved":true`));
    // each change told the sockets; marks the fake made went out as steps
    assert.ok(frames.filter((f) => f.t === 'comments').length >= 6);
    assert.equal(frames.filter((f) => f.t === 'remote_ops').length, 2);
  } finally {
    sock.close();
  }
});

test('versions: the list, a document at a version, and a restore that records its own', async () => {
  const before = (await call('GET', `/docs/${LAUNCH}/versions`, { as: 'writer' })).body;
  assert.deepEqual(before.versions.map((v) => v.version), [0]);
  await call('POST', `/docs/${LAUNCH}/comments/${THREAD}/resolve`, { as: 'writer' });
  const restored = await call('POST', `/docs/${LAUNCH}/restore`, { as: 'writer', body: { version: 0 } });
  assert.equal(restored.status, 200);
  const list = (await call('GET', `/docs/${LAUNCH}/versions`, { as: 'writer' })).body;
  assert.equal(list.current, restored.body.version);
  assert.equal(list.versions[0].restore, true);
  const at = await call('GET', `/docs/${LAUNCH}/at?version=0`, { as: 'writer' });
  assert.deepEqual(at.body.doc, (await call('GET', `/docs/${LAUNCH}/snapshot`, { as: 'writer' })).body.doc);
  for (const [as, body, status] of [
    ['writer2', { version: 0 }, 403],
    ['writer', { version: 99 }, 400],
    ['writer', { version: -1 }, 400],
  ]) {
    assert.equal((await call('POST', `/docs/${LAUNCH}/restore`, { as, body })).status, status);
  }
  for (const q of ['99', '1.5', '-1', 'x']) assert.equal((await call('GET', `/docs/${LAUNCH}/at?version=${q}`, { as: 'writer' })).status, 404, q);
});

test('a long history: each version is the document its steps make, before and after a restore adds one', async () => {
  const plain = (node) => JSON.parse(JSON.stringify(node.toJSON()));
  const at = async (v) => (await call('GET', `/docs/${INTERVIEW}/at?version=${v}`, { as: 'editor' })).body.doc;
  // every step from version 0, replayed here one by one
  const expected = async (versions) => {
    const { envelopes } = (await call('GET', `/__control/doc/${INTERVIEW}`)).body;
    const steps = envelopes.flatMap((e) => e.steps);
    const out = new Map();
    let node = documentSchema.nodeFromJSON(await at(0));
    steps.forEach((json, i) => {
      if (versions.includes(i)) out.set(i, plain(node));
      node = Step.fromJSON(documentSchema, json).apply(node).doc;
    });
    out.set(steps.length, plain(node));
    return { out, current: steps.length };
  };
  const { current } = await expected([]);
  // around the fake's kept versions and between them, out of order
  const versions = [current, 257, 1, 255, 256, 0, 5000, current - 2, 512, 511];
  const before = await expected([...versions, 300]);
  for (const v of versions) assert.deepEqual(await at(v), before.out.get(v), `version ${v}`);
  const restored = await call('POST', `/docs/${INTERVIEW}/restore`, { as: 'editor', body: { version: 300 } });
  assert.equal(restored.status, 200);
  const after = await expected([...versions, 300]);
  assert.equal(after.current, current + 1);
  assert.deepEqual(await at(current + 1), before.out.get(300));
  for (const v of [current, 300, current - 2]) assert.deepEqual(await at(v), after.out.get(v), `version ${v} after the restore`);
});
