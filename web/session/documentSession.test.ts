import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryServer, startClient } from './testing/memoryServer';
import type { TestClient } from './testing/memoryServer';

let clients: TestClient[] = [];
beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  clients.forEach((c) => c.dispose());
  clients = [];
  vi.useRealTimers();
});

const settle = async (ms = 50) => {
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(ms / 5);
};

async function connected(server: MemoryServer, userId = 'u1') {
  const client = startClient(server, userId);
  clients.push(client);
  await settle();
  expect(client.session.view.status).toBe('synced');
  return client;
}

const opsOf = (frames: any[]) => frames.filter((f) => f.t === 'ops').map((f) => f.env);

describe('envelopes', () => {
  it('sends typing as signed envelopes, one unanswered at a time, seq rising', async () => {
    const server = new MemoryServer();
    server.onEnvelope = () => 'hold';
    const client = await connected(server);
    client.type('H');
    await settle();
    client.type('ello');
    await settle();
    const conn = server.latest();
    expect(opsOf(conn.frames)).toHaveLength(1);
    expect(client.session.view.status).toBe('pending');
    server.releaseHeld();
    await settle();
    // the rest went out in one further envelope right after the answer
    const envs = opsOf(conn.frames);
    expect(envs).toHaveLength(2);
    expect(envs.map((e) => e.seq)).toEqual([1, 2]);
    expect(envs.every((e) => server.verify(conn, e))).toBe(true);
    expect(envs[1].v).toBe(1);
    expect(envs[1].steps).toHaveLength(4);
    server.releaseHeld();
    await settle();
    expect(server.text()).toBe('Hello');
    expect(client.session.view.status).toBe('synced');
    expect(conn.frames[0]).toEqual({ t: 'hb', seq: 0 });
  });

  it('asks the signature of a pressed key\'s envelope before the page draws the key; keys pressed while it is unanswered follow in the next', async () => {
    const server = new MemoryServer();
    const sign = server.deps('u1').signPayload;
    const drawnAtSigning: string[] = [];
    const client: TestClient = startClient(server, 'u1', {
      signPayload: (id, payload) => {
        drawnAtSigning.push(client.editor!.view.dom.textContent ?? '');
        return sign(id, payload);
      },
    });
    clients.push(client);
    await settle();
    server.onEnvelope = () => 'hold';
    const dom = client.editor!.view.dom;
    client.pressKeys('H');
    expect(dom.textContent).toBe('H');
    await settle();
    client.pressKeys('i');
    expect(dom.textContent).toBe('Hi');
    server.releaseHeld();
    await settle();
    server.releaseHeld();
    await settle();
    expect(server.text()).toBe('Hi');
    expect(drawnAtSigning).toEqual(['', 'Hi']);
    expect(opsOf(server.latest().frames).map((e) => [e.meta.src, e.meta.keyCount])).toEqual([['keyboard', 1], ['keyboard', 1]]);
    expect(client.session.view.status).toBe('synced');
  });

  it('carries at most 256 steps per envelope', async () => {
    const server = new MemoryServer();
    const client = startClient(server);
    clients.push(client);
    await settle();
    server.onEnvelope = () => 'hold';
    // typed before the first flush can run: all in one batch of 300 steps
    const editor = client.editor!;
    const tr = editor.state.tr;
    for (let i = 0; i < 300; i++) tr.insertText('x', tr.selection.to);
    editor.view.dispatch(tr);
    await settle();
    const conn = server.latest();
    expect(opsOf(conn.frames)[0].steps).toHaveLength(256);
    server.onEnvelope = () => 'apply';
    server.releaseHeld();
    await settle();
    expect(opsOf(conn.frames)[1].steps).toHaveLength(44);
    expect(server.text()).toBe('x'.repeat(300));
  });

  it('keeps other writers\' steps that come while its editor is still being built, and applies them once it is', async () => {
    const server = new MemoryServer();
    const a = await connected(server, 'a');
    const b = startClient(server, 'b', {}, { buildAfterMs: 400 });
    clients.push(b);
    await settle(100);
    expect(b.editor).toBeNull();
    a.type('abc');
    await settle(100);
    expect(b.editor).toBeNull();
    await settle(400);
    expect(b.editor!.getText()).toBe('abc');
    b.type('!');
    await settle();
    expect(server.text()).toBe('abc!');
    expect(a.editor!.getText()).toBe('abc!');
  });

  it('brings other writers\' steps in and keeps both texts', async () => {
    const server = new MemoryServer();
    const a = await connected(server, 'a');
    const b = await connected(server, 'b');
    a.type('abc');
    await settle();
    expect(b.editor!.getText()).toBe('abc');
    b.type('!');
    await settle();
    expect(server.text()).toBe('abc!');
    expect(a.editor!.getText()).toBe('abc!');
  });
});

describe('refusals and resyncs', () => {
  it('stale_version asks no snapshot, keeps Saving and sends the steps again', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    let first = true;
    server.onEnvelope = () => (first ? ((first = false), { reject: 'stale_version' }) : 'apply');
    client.type('ab');
    await settle();
    expect(server.snapshots).toEqual([]);
    expect(server.text()).toBe('ab');
    expect(client.session.view.lastReject?.reason).toBe('stale_version');
    expect(client.session.view.status).toBe('synced');
  });

  it('stale_version stays Saving while steps are unconfirmed', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    let n = 0;
    server.onEnvelope = () => (n++ === 0 ? { reject: 'stale_version' } : 'hold');
    client.type('a');
    await settle();
    expect(client.session.view.status).toBe('pending');
  });

  it('rate refusal takes the refused text out of the editor at once and offers it', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.onEnvelope = () => ({ reject: 'rate' });
    client.type('lost words');
    await settle();
    expect(server.snapshots).toHaveLength(0);
    expect(client.session.view.resync).not.toBeNull();
    expect(client.session.view.unsent.map((u) => [u.text, u.cause])).toEqual([['lost words', { kind: 'refused', reason: 'rate' }]]);
    // the first key was refused alone, the rest typed meanwhile in the next envelope
    expect(client.rebuilds).toBe(3);
    expect(client.editor!.getText()).toBe('');
  });

  it('applies remote steps all or nothing', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    const conn = server.latest();
    const good = { stepType: 'replace', from: 1, to: 1, slice: { content: [{ type: 'text', text: 'x' }] } };
    conn.deliver({ t: 'remote_ops', steps: [good, { stepType: 'nonsense' }], authorId: 'z' });
    await settle();
    expect(client.session.view.resync).not.toBeNull();
    expect(server.snapshots).toHaveLength(1);
    const before = client.editor!.getText();
    conn.deliver({ t: 'remote_ops', steps: [good, { stepType: 'replace', from: 999, to: 999 }], authorId: 'z' });
    await settle();
    expect(client.editor!.getText()).toBe(before);
    expect(server.snapshots).toHaveLength(2);
  });

  it('an answer-less envelope after 20 s ends its socket and the new session replays what the server lacks', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.onEnvelope = () => 'hold';
    client.type('kept');
    await settle();
    server.held = [];
    server.onEnvelope = () => 'apply';
    await vi.advanceTimersByTimeAsync(26000);
    await settle();
    expect(server.sessionsOpened).toHaveLength(2);
    expect(client.rebuilds).toBe(1);
    expect(server.log.some((l) => l.startsWith('[sync] degraded - no answer to an operation for '))).toBe(true);
    expect(server.text()).toBe('kept');
  });
});

describe('acknowledgements and locks', () => {
  it('an ops_ack while locked confirms the steps but keeps the lock', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.onEnvelope = () => 'hold';
    client.type('z');
    await settle();
    server.latest().deliver({ t: 'revoke', reason: 'gone' });
    await settle();
    expect(client.session.view.status).toBe('locked');
    server.releaseHeld();
    await settle();
    expect(client.session.view.status).toBe('locked');
    expect(client.session.view.error).toBe('gone');
  });

  it('a frame that cannot be read whole is not heard: the envelope in flight and the lock stay as they were', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.onEnvelope = () => 'hold';
    client.type('kept');
    await settle();
    const conn = server.latest();
    const unreadable = [
      'not json',
      'null',
      JSON.stringify({ t: 'ops_reject', reason: 'no such reason' }),
      JSON.stringify({ t: 'ops_ack', seq: 'one' }),
      JSON.stringify({ t: 'revoke' }),
      JSON.stringify({ t: 'holder', holder: { name: 7 }, youHold: false }),
      JSON.stringify({ t: 'holder_lost', reason: 'bored' }),
      JSON.stringify({ t: 'document', status: 'lost' }),
      JSON.stringify({ t: 'remote_ops', steps: 'all', authorId: 'x' }),
      JSON.stringify({ t: 'no_such_frame' }),
    ];
    for (const text of [...unreadable, unreadable[unreadable.length - 1]]) conn.callbacks.onMessage(text);
    await settle();
    const view = client.session.view;
    expect([view.status, view.error, view.youHold, view.holderLost, view.unsent]).toEqual(['pending', null, true, null, []]);
    // one line per fault, not one per frame
    expect(server.log.filter((l) => l.includes('could not be read'))).toHaveLength(unreadable.length);
    server.onEnvelope = () => 'apply';
    server.releaseHeld();
    await settle();
    expect(server.text()).toBe('kept');
    expect(client.session.view.status).toBe('synced');
  });
});

describe('reconnecting', () => {
  it('backs off 1, 2, 4 s and resets once a socket opens', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.autoOpen = false;
    const opensAt: number[] = [];
    const t0 = Date.now();
    for (let i = 0; i < 3; i++) {
      const before = server.sessionsOpened.length;
      const conn = server.latest();
      conn.open = true;
      conn.close();
      while (server.sessionsOpened.length === before) await vi.advanceTimersByTimeAsync(100);
      opensAt.push(Date.now());
      await settle(10);
    }
    const gaps = opensAt.map((t, i) => t - (i ? opensAt[i - 1] : t0));
    expect(gaps[0]).toBeGreaterThanOrEqual(1000);
    expect(gaps[0]).toBeLessThan(1300);
    expect(gaps[1]).toBeGreaterThanOrEqual(2000);
    expect(gaps[2]).toBeGreaterThanOrEqual(4000);
    expect(client.session.view.status).toBe('reconnecting');
  });

  it('revoke then close schedules nothing; retry opens at once', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.latest().deliver({ t: 'revoke', reason: 'session ended' });
    await settle();
    server.latest().close();
    await vi.advanceTimersByTimeAsync(30000);
    expect(server.sessionsOpened).toHaveLength(1);
    client.session.retry();
    await settle();
    expect(server.sessionsOpened).toHaveLength(2);
    expect(client.session.view.status).toBe('synced');
  });

  it('a new session with a new key carries unconfirmed text over and loses nothing', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    client.type('Hello');
    await settle();
    expect(server.text()).toBe('Hello');
    // the server applies the next envelope but the answer is lost with the socket
    server.onEnvelope = () => 'hold';
    client.type(' wor');
    await settle();
    server.releaseHeld(false);
    server.onEnvelope = () => 'apply';
    client.type('ld');
    server.latest().close();
    await settle(1500);
    expect(server.sessionsOpened).toHaveLength(2);
    expect(server.keys.get('s-1')).not.toBe(server.keys.get('s-2'));
    await settle();
    expect(server.text()).toBe('Hello world');
    expect(client.editor!.getText()).toBe('Hello world');
    const conn = server.latest();
    expect(opsOf(conn.frames).every((e) => server.verify(conn, e))).toBe(true);
    expect(client.session.view.unsent).toEqual([]);
    // the document was the one the editor stood on: the same editor carried on
    expect(client.rebuilds).toBe(1);
  });

  it('keeps what is typed while the new session opens', async () => {
    const server = new MemoryServer();
    const client = startClient(server, 'u1', {}, { deferRebuild: true });
    clients.push(client);
    await settle();
    client.type('ab');
    await settle();
    const before = server.sessionsOpened.length;
    server.latest().close();
    while (server.sessionsOpened.length === before) await vi.advanceTimersByTimeAsync(50);
    await Promise.resolve();
    // the reply is in, the page has not rebuilt yet: the old editor still takes a key
    const old = client.editor!;
    old.view.dispatch(old.state.tr.insertText('c', old.state.doc.content.size - 1));
    await settle();
    expect(client.editor).toBe(old);
    expect(server.text()).toBe('abc');
  });

  it('keeps youHold across a new session', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    expect(client.session.view.youHold).toBe(true);
    server.holdOnConnect = false;
    server.latest().close();
    await settle(1500);
    expect(server.sessionsOpened).toHaveLength(2);
    expect(client.session.view.youHold).toBe(true);
  });

  it('rebuilds from a new reply whose document differs from the editor\'s', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.latest().close();
    await settle(100);
    // somebody else wrote while this page was away
    const other = await connected(server, 'u2');
    other.type('x');
    await settle(1500);
    expect(server.sessionsOpened).toHaveLength(3);
    expect(client.session.view.editorKey).toBe('s-3:0');
    expect(client.editor!.getText()).toBe('x');
  });
});

describe('heartbeats, lease and log', () => {
  it('writes one degraded line, then one locked line when the lease passes', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    await vi.advanceTimersByTimeAsync(40000);
    expect(server.log.filter((l) => l.startsWith('[sync] degraded - no hb_ack for '))).toHaveLength(1);
    expect(client.session.view.status).toBe('reconnecting');
    await vi.advanceTimersByTimeAsync(10000);
    expect(server.log.filter((l) => l.startsWith('[sync] locked - lease elapsed: no hb_ack for '))).toHaveLength(1);
    expect(server.log.at(-1)).toMatch(/socket open$/);
    expect(client.session.view.status).toBe('locked');
    // the server has let the session go: a new one opens on the back-off and the page is Saved again
    await settle(1500);
    expect(server.sessionsOpened).toHaveLength(2);
    expect(client.session.view.status).toBe('synced');
    server.latest().deliver({ t: 'hb_ack', expiresAt: Date.now() + 45000 });
    await settle();
    expect(server.log.at(-1)).toBe('[sync] synced - hb_ack received again');
  });

  it('logs a clock skew above 10 s once', async () => {
    const server = new MemoryServer();
    await connected(server);
    server.latest().deliver({ t: 'hb_ack', expiresAt: Date.now() + 10 + 45000 + 12000 });
    await settle();
    server.latest().deliver({ t: 'hb_ack', expiresAt: Date.now() + 10 + 45000 + 12000 });
    await settle();
    expect(server.log.filter((l) => l.includes('clock'))).toEqual(["[sync] this machine's clock is +12s from the server's"]);
  });

  it('sends integrity flags queued while closed on the first tick, in frames of at most 100', async () => {
    const server = new MemoryServer();
    server.autoOpen = false;
    const client = startClient(server);
    clients.push(client);
    await settle();
    for (let i = 0; i < 250; i++) client.session.reportIntegrity({ type: 'paste_blocked', severity: 'low', at: i });
    const conn = server.latest();
    conn.open = true;
    conn.callbacks.onOpen();
    await vi.advanceTimersByTimeAsync(5000);
    const frames = conn.frames.filter((f) => f.t === 'integrity');
    expect(frames.map((f) => f.events.length)).toEqual([100, 100, 50]);
    expect(frames.flatMap((f) => f.events).map((e: any) => e.at)).toEqual([...Array(250).keys()]);
  });

  it('throttles awareness to one frame per 3 s', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    client.session.sendAwareness(1, 1);
    await vi.advanceTimersByTimeAsync(1000);
    client.session.sendAwareness(2, 2);
    expect(server.latest().frames.filter((f) => f.t === 'awareness')).toEqual([{ t: 'awareness', anchor: 1, head: 1 }]);
  });
});

describe('holding', () => {
  it('holder_lost while an envelope is unanswered offers its text', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.onEnvelope = () => 'hold';
    client.type('unsaved bit');
    await settle();
    server.latest().deliver({ t: 'holder_lost', reason: 'admin', byName: 'Ada' });
    await settle();
    expect(client.session.view.holderLost).toMatchObject({ reason: 'admin', byName: 'Ada' });
    expect(client.session.view.unsent.map((u) => [u.text, u.cause])).toEqual([['unsaved bit', { kind: 'handed', byName: 'Ada' }]]);
    expect(client.session.view.youHold).toBe(false);
    // out of the editor, which stands on what the server has
    expect(client.editor!.getText()).toBe('');
  });

  it('holder_lost moved offers nothing; release goes out on close even when not holding', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    server.onEnvelope = () => 'hold';
    client.type('x');
    await settle();
    server.latest().deliver({ t: 'holder_lost', reason: 'moved' });
    await settle();
    expect(client.session.view.unsent).toEqual([]);
    const conn = server.latest();
    client.session.dispose();
    expect(conn.frames.at(-1)).toEqual({ t: 'release' });
  });

  it('sends the holding frames', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    const s = client.session;
    s.claimEdit();
    s.requestEdit();
    s.respondToRequest(false);
    s.forceEdit();
    expect(server.latest().frames.slice(-4)).toEqual([
      { t: 'claim' }, { t: 'takeover_request' }, { t: 'takeover_respond', accept: false }, { t: 'takeover_force' },
    ]);
    server.latest().deliver({ t: 'takeover_result', outcome: 'rejected', cooldownUntil: 123 });
    await settle();
    expect(s.view.takeoverResult).toMatchObject({ outcome: 'rejected', byName: null });
    expect(s.view.cooldownUntil).toBe(123);
  });
});

describe('opening', () => {
  it.each([
    [Object.assign(new Error('API 403'), { status: 403 }), 'You do not have access to this document any more.'],
    [Object.assign(new Error('API 503'), { status: 503 }), 'The server could not open this document just now (error 503). Mirel keeps trying.'],
    [new Error('Failed to connect to 127.0.0.1 port 9 after 0 ms: Connection refused'), 'Could not reach the server. Mirel keeps trying.'],
    ['strange', 'Could not open document'],
  ])('a failed open locks and says in words what failed (%s)', async (failure, text) => {
    const server = new MemoryServer();
    server.failOpen = failure;
    const client = startClient(server);
    clients.push(client);
    await settle();
    expect(client.session.view).toMatchObject({ status: 'locked', error: text });
    expect(server.log.some((l) => l.startsWith('[sync] opening the document failed'))).toBe(true);
  });
});

describe('moves', () => {
  it('an internal move carries its source with the SHA-256 of the moved text', async () => {
    const server = new MemoryServer();
    const client = await connected(server);
    client.type('abc');
    await settle();
    const editor = client.editor!;
    editor.view.dispatch(
      editor.state.tr
        .insertText('abc', 4)
        .setMeta('provenanceSource', 'internal_move')
        .setMeta('moveSrc', { from: 1, to: 4, atVersion: 0, text: 'abc' }),
    );
    await settle();
    const env = opsOf(server.latest().frames).at(-1);
    expect(env.meta).toMatchObject({
      src: 'internal_move',
      moveSrc: { from: 1, to: 4, atVersion: 0, contentHash: 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad' },
    });
    expect(server.verify(server.latest(), env)).toBe(true);
  });
});
