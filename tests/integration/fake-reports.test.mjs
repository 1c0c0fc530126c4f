// The fake's reports and account endpoints: every filter narrows the fixture,
// permissions follow the roles, and closing the account takes what it said.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useFakeApi } from './lib/fake-api.mjs';

const NEWSROOM = '20000000-0000-4000-8000-000000000001';
const BLOG = '20000000-0000-4000-8000-000000000002';
const WREN = '10000000-0000-4000-8000-000000000003';
const WADE = '10000000-0000-4000-8000-000000000004';
const FEATURE = '40000000-0000-4000-8000-000000000001';
const TUTORIAL = '40000000-0000-4000-8000-000000000005';
const DAY = 86_400_000;

const api = useFakeApi();
const call = api.call;
const tokenOf = (who) => api.signIn(`${who}@demo.mirel.test`);
const report = async (token, params = {}) => call('GET', `/reports${Object.keys(params).length ? `?${new URLSearchParams(params)}` : ''}`, { token });

const day = (ms) => new Date(ms).toISOString().slice(0, 10);
const today = () => Math.floor(Date.now() / DAY) * DAY;
const range = (days) => ({ from: `${day(today() - (days - 1) * DAY)}T00:00:00.000Z`, to: `${day(today())}T23:59:59.999Z` });
const sum = (daily, key) => daily.reduce((n, d) => n + d[key], 0);

describe('GET /reports', () => {
  test('answers 30 days over both workspaces, the days adding up to the totals', async () => {
    const { status, body } = await report(await tokenOf('admin'), range(30));
    assert.equal(status, 200);
    assert.equal(body.daily.length, 30);
    assert.equal(body.daily[29].day, day(today()));
    assert.deepEqual(body.workspaces.map((w) => w.name), ['Newsroom', 'Blog']);
    assert.ok(body.people.length >= 3 && body.labels.length === 5);
    for (const key of ['raised', 'started', 'submitted', 'delivered']) assert.equal(sum(body.daily, key), body.totals[key], key);
    assert.ok(body.totals.raised > 30 && body.totals.delivered > 5, JSON.stringify(body.totals));
    assert.ok(body.daily.some((d) => d.raised + d.started + d.submitted + d.delivered === 0), 'a quiet day');
    assert.ok(body.byWriter.length >= 3);
    assert.ok(body.deliveredUnattributed >= 0);
  });

  test('every filter narrows the answer, and a narrower one never counts more', async () => {
    const token = await tokenOf('admin');
    const all = (await report(token, range(60))).body;
    const cases = [
      [{ workspaces: NEWSROOM }, (b) => b.labels.every((l) => l.id !== TUTORIAL)],
      [{ workspaces: BLOG }, (b) => b.labels.length === 1 && b.byWriter.every((w) => w.userId !== WADE)],
      [{ writers: WADE }, (b) => b.byWriter.every((w) => w.userId === WADE) && b.deliveredUnattributed === 0],
      [{ writers: `${WREN},${WADE}` }, (b) => b.byWriter.every((w) => [WREN, WADE].includes(w.userId))],
      [{ labels: FEATURE }, (b) => b.byWriter.length > 0],
      [{ labels: TUTORIAL, workspaces: NEWSROOM }, (b) => b.totals.raised === 0],
    ];
    for (const [params, check] of cases) {
      const { body } = await report(token, { ...range(60), ...params });
      const label = JSON.stringify(params);
      assert.ok(body.totals.raised < all.totals.raised, label);
      assert.ok(body.totals.delivered <= all.totals.delivered, label);
      assert.ok(check(body), label);
    }
    const shorter = (await report(token, range(7))).body;
    assert.equal(shorter.daily.length, 7);
    assert.ok(shorter.totals.raised < all.totals.raised);
    // What writers hold now ignores the dates.
    const held = (b) => Object.fromEntries(b.byWriter.map((w) => [w.userId, w.assigned]));
    for (const [id, n] of Object.entries(held(shorter))) assert.equal(held(all)[id], n);
  });

  test('answers by role: no figures without a workspace run, bad input refused', async () => {
    const writer = (await report(await tokenOf('writer'), range(30))).body;
    assert.deepEqual([writer.workspaces, writer.totals], [[], undefined]);
    const editor = (await report(await tokenOf('editor'), range(30))).body;
    assert.equal(editor.workspaces.length, 2);
    const admin = await tokenOf('admin');
    const foreign = (await report(admin, { ...range(30), workspaces: '20000000-0000-4000-8000-0000000000ff' })).body;
    assert.equal(foreign.totals, undefined);
    assert.equal(foreign.workspaces.length, 2);
    for (const params of [{ from: 'yesterday' }, { to: '2026-13-45T00:00:00Z' }, { from: '1900-01-01T00:00:00.000Z' }, { writers: Array(500).fill('x').join(',') }]) {
      assert.equal((await report(admin, params)).status, 400, JSON.stringify(params).slice(0, 80));
    }
    assert.equal((await call('GET', '/reports')).status, 401);
  });
});

describe('the account', () => {
  test('only the owner changes it; blanks are stored as null and bad fields refused', async () => {
    const owner = await tokenOf('admin');
    const member = await tokenOf('editor');
    assert.equal((await call('GET', '/business', { token: member })).body.business.name, 'Demo Press');
    assert.equal((await call('PATCH', '/business', { token: member, body: { name: 'Mine' } })).status, 403);
    for (const body of [{ name: '  ' }, { billingPhone: 'x'.repeat(41) }, { taxId: 5 }, [1]]) {
      assert.equal((await call('PATCH', '/business', { token: owner, body })).status, 400, JSON.stringify(body));
    }
    const ok = await call('PATCH', '/business', { token: owner, body: { name: 'Quay Press', billingPhone: '+44 1', billingAddress: null, taxId: null } });
    assert.equal(ok.status, 200);
    const { business } = (await call('GET', '/business', { token: owner })).body;
    assert.deepEqual([business.name, business.billingPhone, business.billingAddress, business.billingEmail], ['Quay Press', '+44 1', null, 'admin@demo.mirel.test']);
  });

  test('previews what closing deletes, refuses a wrong name, and closes with the exact one', async () => {
    const owner = await tokenOf('admin');
    // With Eddie made an admin of Blog, Blog carries on under him.
    const eddie = '10000000-0000-4000-8000-000000000002';
    assert.equal((await call('PATCH', `/workspaces/${BLOG}/members/${eddie}`, { token: owner, body: { role: 'admin' } })).status, 200);
    const preview = (await call('GET', '/business/deletion-preview', { token: owner })).body;
    assert.deepEqual(preview.deleted, [{ id: NEWSROOM, name: 'Newsroom', documents: 30 }]);
    assert.deepEqual(preview.kept, [{ id: BLOG, name: 'Blog', admins: ['Eddie Editor'] }]);
    assert.equal((await call('GET', '/business/deletion-preview', { token: await tokenOf('editor') })).status, 403);

    for (const confirm of ['demo press', 'Demo', undefined]) {
      const r = await call('DELETE', '/business', { token: owner, body: { confirm } });
      assert.deepEqual([r.status, r.body.error], [400, 'name_mismatch'], String(confirm));
    }
    assert.equal((await call('DELETE', '/business', { token: owner, body: { confirm: '  Demo Press ' } })).status, 200);
    assert.equal((await call('GET', '/me', { token: owner })).status, 401);
    const editor = await tokenOf('editor');
    assert.deepEqual((await call('GET', '/me', { token: editor })).body.workspaces.map((w) => w.name), ['Blog']);
  });
});
