// Typing through socket drops, late answers, refusals and lost sign-ins: every key
// either reaches the server with its own typing record or is offered as not saved.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryServer, memoryDocId, startClient } from './testing/memoryServer';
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

const opsOf = (server: MemoryServer) => server.connections.flatMap((c) => c.frames.filter((f) => f.t === 'ops').map((f) => f.env));
const sentText = (env: any) => env.steps.map((s: any) => s.slice?.content?.map((n: any) => n.text ?? '').join('') ?? '').join('');

function memoryStorage() {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
}

interface World {
  server: MemoryServer;
  client: TestClient;
}

async function world(userId = 'u1', extra = {}): Promise<World> {
  const server = new MemoryServer();
  const client = startClient(server, userId, extra);
  clients.push(client);
  await settle();
  expect(client.session.view.status).toBe('synced');
  return { server, client };
}

const scenarios: Array<[string, (w: World) => Promise<void>]> = [
  [
    '1. keys typed during a reconnect reach the server; the editor and youHold stay',
    async ({ server, client }) => {
      client.typeKeys('ab');
      await settle();
      const editor = client.editor;
      server.holdOnConnect = false;
      server.latest().close();
      await settle(200);
      expect(client.session.view.youHold).toBe(true);
      client.typeKeys('cd');
      await settle(1500);
      expect(server.sessionsOpened).toHaveLength(2);
      // nothing goes out before the new session's own holder frame
      expect(server.latest().frames.filter((f) => f.t === 'ops')).toEqual([]);
      server.grant(server.latest());
      await settle();
      expect(client.editor).toBe(editor);
      expect(server.text()).toBe('abcd');
      expect(client.session.view.status).toBe('synced');
    },
  ],
  [
    '2. steps of an envelope lost with its socket go out again as keyboard, with their keys',
    async ({ server, client }) => {
      server.onEnvelope = () => 'hold';
      client.typeKeys('xyz');
      await settle();
      server.held = [];
      server.onEnvelope = () => 'apply';
      server.latest().close();
      await settle(1500);
      expect(server.text()).toBe('xyz');
      // the lost envelope goes out again with its own record, then what was typed after it
      const resent = server.latest().frames.filter((f) => f.t === 'ops').map((f) => f.env);
      expect(resent.map((e) => [sentText(e), e.meta.src, e.meta.keyCount])).toEqual([['x', 'keyboard', 1], ['yz', 'keyboard', 2]]);
      expect(resent.every((e) => e.meta.inputTypes.join() === 'insertText')).toBe(true);
    },
  ],
  [
    '3. a late answer after the 20 s limit confirms nothing; the text is kept and saved once',
    async ({ server, client }) => {
      server.onEnvelope = () => 'hold';
      client.typeKeys('H');
      await settle();
      const first = server.latest();
      client.typeKeys('ello');
      await vi.advanceTimersByTimeAsync(21000);
      await settle();
      // the old socket's answer comes at last, after the page has moved on
      server.onEnvelope = () => 'apply';
      server.releaseHeld(false);
      first.callbacks.onMessage(JSON.stringify({ t: 'ops_ack' }));
      await settle(1500);
      expect(server.text()).toBe('Hello');
      expect(client.editor!.getText()).toBe('Hello');
      expect(client.session.view.status).toBe('synced');
      expect(client.session.view.unsent).toEqual([]);
    },
  ],
  [
    '3. nothing is sent while a snapshot is outstanding',
    async ({ server, client }) => {
      server.onEnvelope = () => ({ reject: 'stale_version' });
      let open!: () => void;
      server.snapshotGate = new Promise((r) => (open = r));
      client.typeKeys('a');
      await settle();
      const sent = opsOf(server).length;
      expect(sent).toBe(3);
      client.typeKeys('b');
      await settle();
      expect(opsOf(server)).toHaveLength(sent);
      server.onEnvelope = () => 'apply';
      open();
      await settle();
      expect(server.text()).toBe('ab');
      expect(client.session.view.status).toBe('synced');
    },
  ],
  [
    '4. refused steps are never sent again; what came after them is',
    async ({ server, client }) => {
      let first = true;
      server.onEnvelope = () => (first ? ((first = false), { reject: 'burst' }) : 'apply');
      client.type('pasted');
      await settle();
      client.typeKeys('!');
      await settle();
      expect(server.text()).toBe('asted!');
      const envs = opsOf(server);
      expect(envs.filter((e) => sentText(e).includes('p'))).toHaveLength(1);
      expect(client.session.view.unsent.map((u) => u.text)).toEqual(['p']);
      expect(client.editor!.getText()).toBe('asted!');
    },
  ],
  [
    '4. a refused envelope and the steps typed while it was out',
    async ({ server, client }) => {
      let n = 0;
      server.onEnvelope = () => (n++ === 0 ? 'hold' : 'apply');
      client.typeKeys('no');
      await settle();
      client.typeKeys(' yes');
      server.held = [];
      server.latest().deliver({ t: 'ops_reject', reason: 'paste_input_type' });
      await settle();
      expect(server.text()).toBe('o yes');
      expect(client.session.view.unsent.map((u) => [u.text, u.cause.kind])).toEqual([['n', 'refused']]);
      expect(opsOf(server).at(-1).meta).toMatchObject({ src: 'keyboard', keyCount: 5 });
    },
  ],
  [
    '4. steps replayed after a refusal keep each stretch\'s source and keys',
    async ({ server, client }) => {
      let n = 0;
      server.onEnvelope = () => (n++ === 0 ? 'hold' : 'apply');
      client.typeKeys('no');
      await settle();
      // typed while the refused envelope is out: keys, a toolbar change, keys
      const editor = client.editor!;
      editor.view.dispatch(editor.state.tr.insertText('T', editor.state.doc.content.size - 1).setMeta('provenanceSource', 'toolbar'));
      client.typeKeys('ds');
      server.held = [];
      server.latest().deliver({ t: 'ops_reject', reason: 'paste_input_type' });
      await settle();
      // the same editor took the confirmed document
      expect(client.editor).toBe(editor);
      expect(client.rebuilds).toBe(2);
      expect(server.text()).toBe('oTds');
      expect(opsOf(server).slice(1).map((e) => [sentText(e), e.meta.src, e.meta.keyCount])).toEqual([
        ['o', 'keyboard', 1], ['T', 'toolbar', 0], ['ds', 'keyboard', 2],
      ]);
    },
  ],
  [
    '4. steps refused as stale go out again with their own keys',
    async ({ server, client }) => {
      let n = 0;
      server.onEnvelope = () => (n++ === 0 ? { reject: 'stale_version' } : 'apply');
      client.typeKeys('a');
      await settle();
      expect(server.text()).toBe('a');
      expect(opsOf(server).map((e) => [sentText(e), e.meta.src, e.meta.keyCount])).toEqual([['a', 'keyboard', 1], ['a', 'keyboard', 1]]);
    },
  ],
  [
    '5. carried text waits for the new session to hold the document',
    async ({ server, client }) => {
      server.onEnvelope = () => 'hold';
      client.typeKeys('carry');
      await settle();
      server.held = [];
      server.onEnvelope = () => 'apply';
      server.holdOnConnect = false;
      server.latest().close();
      await settle(1500);
      expect(server.latest().frames.filter((f) => f.t === 'ops')).toEqual([]);
      server.grant(server.latest());
      await settle();
      expect(server.text()).toBe('carry');
      expect(client.session.view.lastReject).toBeNull();
    },
  ],
  [
    '7. a batch cut at 256 steps splits its typing record with the steps',
    async ({ server, client }) => {
      server.onEnvelope = () => 'hold';
      client.typeKeys('a');
      await settle();
      // typed while the first envelope is out: one batch of 300 keys
      client.typeKeys('x'.repeat(300));
      server.onEnvelope = () => 'apply';
      server.releaseHeld();
      await settle();
      server.releaseHeld();
      await settle();
      const envs = opsOf(server);
      expect(envs.map((e) => e.steps.length)).toEqual([1, 256, 44]);
      expect(envs.map((e) => e.meta.src)).toEqual(['keyboard', 'keyboard', 'keyboard']);
      expect(envs.reduce((n, e) => n + e.meta.keyCount, 0)).toBe(301);
      expect(envs[2].meta.keyCount).toBeGreaterThan(0);
      expect(envs[1].meta.tsLast).toBeLessThanOrEqual(envs[2].meta.tsFirst);
    },
  ],
  [
    '7b. keys batched with a toolbar change go out in envelopes of their own, each with its source',
    async ({ server, client }) => {
      server.onEnvelope = () => 'hold';
      client.typeKeys('a');
      await settle();
      // typed while the first envelope is out, then a toolbar change, then more keys
      client.typeKeys('bc');
      const editor = client.editor!;
      editor.view.dispatch(editor.state.tr.insertText('T', editor.state.doc.content.size - 1).setMeta('provenanceSource', 'toolbar'));
      client.typeKeys('d');
      server.onEnvelope = () => 'apply';
      server.releaseHeld();
      await settle();
      const envs = opsOf(server);
      expect(envs.map((e) => [sentText(e), e.meta.src, e.meta.keyCount])).toEqual([
        ['a', 'keyboard', 1], ['bc', 'keyboard', 2], ['T', 'toolbar', 0], ['d', 'keyboard', 1],
      ]);
      expect(server.text()).toBe('abcTd');
    },
  ],
  [
    '8. the status is true after a refusal: the refused text is gone and the rest is Saved',
    async ({ server, client }) => {
      server.onEnvelope = () => ({ reject: 'rate' });
      client.typeKeys('zz');
      await settle();
      expect(client.editor!.getText()).toBe('');
      expect(client.session.view.status).toBe('synced');
    },
  ],
  [
    '8. Saving does not stick after a snapshot',
    async ({ server, client }) => {
      let n = 0;
      server.onEnvelope = () => (n++ < 3 ? { reject: 'stale_version' } : 'apply');
      client.typeKeys('s');
      await settle();
      expect(server.snapshots).toHaveLength(1);
      expect(server.text()).toBe('s');
      expect(client.session.view.status).toBe('synced');
    },
  ],
  [
    'a snapshot cut off counts as a failed resync: nothing shown as saved, the text goes out through a new session',
    async ({ server, client }) => {
      let n = 0;
      server.onEnvelope = () => (n++ < 3 ? { reject: 'stale_version' } : 'apply');
      server.snapshotAnswer = { version: 3, doc: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text' }] }] } };
      client.typeKeys('cut');
      await settle();
      expect(client.session.view.status).not.toBe('synced');
      expect(server.log.some((l) => l.startsWith('[sync] the snapshot could not be used'))).toBe(true);
      server.snapshotAnswer = null;
      await settle(1500);
      expect(server.sessionsOpened).toHaveLength(2);
      expect(server.text()).toBe('cut');
      expect(client.session.view.status).toBe('synced');
    },
  ],
  [
    '9. a failed re-open is tried again on the back-off',
    async ({ server, client }) => {
      server.failOpen = Object.assign(new Error('API 503'), { status: 503 });
      server.latest().close();
      await settle(1500);
      // still reconnecting, the editor still taking keys; the overlay says what failed
      expect(client.session.view).toMatchObject({ status: 'reconnecting', error: 'The server could not open this document just now (error 503). Mirel keeps trying.' });
      server.failOpen = null;
      await settle(2500);
      expect(server.sessionsOpened).toHaveLength(2);
      expect(client.session.view.status).toBe('synced');
    },
  ],
  [
    '11. every unsaved text stays until dismissed, and goes back in as restored',
    async ({ server, client }) => {
      server.onEnvelope = () => ({ reject: 'rate' });
      client.type('one');
      await settle();
      await vi.advanceTimersByTimeAsync(11000);
      server.onEnvelope = () => ({ reject: 'sig_invalid' });
      client.type('two');
      await settle();
      expect(client.session.view.unsent.map((u) => [u.text, u.cause])).toEqual([
        ['one', { kind: 'refused', reason: 'rate' }],
        ['two', { kind: 'refused', reason: 'sig_invalid' }],
      ]);
      server.onEnvelope = () => 'apply';
      const [one] = client.session.view.unsent;
      expect(client.session.putBack(one.id)).toBe(true);
      await settle();
      expect(server.text()).toBe('one');
      expect(opsOf(server).at(-1).meta.src).toBe('restore');
      expect(client.session.view.unsent.map((u) => u.text)).toEqual(['two']);
      client.session.dismissUnsent(client.session.view.unsent[0].id);
      expect(client.session.view.unsent).toEqual([]);
    },
  ],
  [
    '11. a text put back keeps its paragraph breaks',
    async ({ server, client }) => {
      let n = 0;
      server.onEnvelope = () => (n++ === 0 ? 'hold' : { reject: 'rate' });
      client.type('x');
      await settle();
      client.type('ab');
      client.editor!.commands.splitBlock();
      client.type('cd');
      server.releaseHeld();
      await settle();
      const [entry] = client.session.view.unsent;
      expect(entry.text).toBe('ab\ncd');
      server.onEnvelope = () => 'apply';
      client.editor!.commands.setTextSelection(2);
      expect(client.session.putBack(entry.id)).toBe(true);
      await settle();
      expect(client.editor!.getJSON().content!.map((p: any) => p.content?.map((t: any) => t.text).join('') ?? '')).toEqual(['xab', 'cd']);
      expect(opsOf(server).at(-1).meta.src).toBe('restore');
    },
  ],
];

describe('typing through faults', () => {
  it.each(scenarios)('%s', async (_name, run) => {
    const w = await world();
    await run(w);
    for (const e of opsOf(w.server)) expect(w.server.connections.some((c) => c.sessionId && w.server.verify(c, e))).toBe(true);
  });
});

describe('a refusal while the writer types on', () => {
  it('keeps the one editor: keys pressed before and after it takes the document all go out, the caret after them', async () => {
    const server = new MemoryServer();
    const client = startClient(server, 'u1', {}, { deferRebuild: true });
    clients.push(client);
    await settle();
    client.pressKeys('Then th');
    await settle();
    server.onEnvelope = () => 'hold';
    // the first key's envelope is held, the second waits in the editor for its answer
    client.pressKeys('is');
    await settle();
    server.onEnvelope = () => 'apply';
    const editor = client.editor!;
    server.held = [];
    server.latest().deliver({ t: 'ops_reject', reason: 'rate' });
    // pressed after the refusal, before the page has taken the confirmed document
    client.pressKeys(' one');
    await settle();
    expect(client.editor).toBe(editor);
    expect(client.rebuilds).toBe(2);
    // the caret stays after the last key, where the next one goes
    expect(editor.state.selection.from).toBe(editor.state.doc.content.size - 1);
    client.pressKeys(' quick');
    await settle();
    expect(server.text()).toBe('Then ths one quick');
    expect(editor.getText()).toBe('Then ths one quick');
    expect(client.session.view.unsent.map((u) => [u.text, u.cause])).toEqual([['i', { kind: 'refused', reason: 'rate' }]]);
    const sent = opsOf(server).filter((e) => e.steps.length);
    expect(sent.every((e) => e.meta.src === 'keyboard')).toBe(true);
  });
});

describe('an ended sign-in', () => {
  it('keeps unconfirmed text for that user and document and offers it when the document opens again', async () => {
    const storage = memoryStorage();
    const { server, client } = await world('u1', { storage });
    server.onEnvelope = () => 'hold';
    client.type('draft');
    await settle();
    server.held = [];
    server.failOpen = Object.assign(new Error('API 401'), { status: 401 });
    server.latest().close();
    await settle(1500);
    expect(client.session.view).toMatchObject({ signInExpired: true, status: 'locked', error: 'Your sign-in has ended. Sign in again to carry on.' });
    // no more attempts with a sign-in that is over
    await settle(20000);
    expect(server.sessionsOpened).toHaveLength(1);
    expect([...storage.map.keys()]).toEqual([`mirel.unsaved.u1.${memoryDocId}`]);
    server.failOpen = null;

    const stranger = startClient(server, 'u2', { storage });
    clients.push(stranger);
    await settle();
    expect(stranger.session.view.unsent).toEqual([]);

    const again = startClient(server, 'u1', { storage });
    clients.push(again);
    await settle();
    expect(again.session.view.unsent.map((u) => [u.text, u.cause.kind])).toEqual([['draft', 'signin']]);
    expect(storage.map.size).toBe(0);
  });
});

describe('what the bar offers once the writer is back', () => {
  const expire = async (server: MemoryServer) => {
    server.failOpen = Object.assign(new Error('API 401'), { status: 401 });
    server.latest().close();
    await settle(1500);
    server.failOpen = null;
  };
  const cases: Array<[string, (server: MemoryServer, client: TestClient) => Promise<void>, string, Array<[string, unknown]>]> = [
    [
      'an earlier refusal, then text left unsent at the expiry: each its own entry and reason',
      async (server, client) => {
        server.onEnvelope = () => 'hold';
        client.pressKeys('i');
        await settle();
        server.held = [];
        server.latest().deliver({ t: 'ops_reject', reason: 'rate' });
        await settle();
        server.onEnvelope = () => 'apply';
        client.pressKeys('s one');
        await settle();
        server.onEnvelope = () => 'hold';
        client.pressKeys('-two');
        await settle();
        server.held = [];
        await expire(server);
      },
      'Then ths one',
      [['i', { kind: 'refused', reason: 'rate' }], ['-two', { kind: 'signin' }]],
    ],
    [
      'the envelope the server took before its answer was lost is not offered again',
      async (server, client) => {
        server.onEnvelope = () => 'hold';
        client.pressKeys('xyz');
        await settle();
        server.releaseHeld(false);
        await expire(server);
      },
      'Then thx',
      [['yz', { kind: 'signin' }]],
    ],
    [
      'an envelope that never arrived is offered whole',
      async (server, client) => {
        server.onEnvelope = () => 'hold';
        client.pressKeys('xyz');
        await settle();
        server.held = [];
        await expire(server);
      },
      'Then th',
      [['xyz', { kind: 'signin' }]],
    ],
    [
      'text still unsent when the document is closed',
      async (server, client) => {
        server.onEnvelope = () => 'hold';
        client.pressKeys('xyz');
        await settle();
        server.releaseHeld(false);
        client.dispose();
      },
      'Then thx',
      [['yz', { kind: 'left' }]],
    ],
    [
      'a refusal still on the bar when the document is closed',
      async (server, client) => {
        server.onEnvelope = () => ({ reject: 'burst' });
        client.pressKeys('q');
        await settle();
        client.dispose();
      },
      'Then th',
      [['q', { kind: 'refused', reason: 'burst' }]],
    ],
  ];
  it.each(cases)('%s', async (_name, run, serverText, offered) => {
    const storage = memoryStorage();
    const { server, client } = await world('u1', { storage });
    client.pressKeys('Then th');
    await settle();
    await run(server, client);
    expect(server.text()).toBe(serverText);
    server.onEnvelope = () => 'apply';
    const again = startClient(server, 'u1', { storage });
    clients.push(again);
    await settle();
    expect(again.session.view.unsent.map((u) => [u.text, u.cause])).toEqual(offered);
    expect(storage.map.size).toBe(0);
  });

  it('text typed before editing moved to the other window waits, said to be unsaved, and goes out once editing moves back', async () => {
    const storage = memoryStorage();
    const { server, client } = await world('u1', { storage });
    server.onEnvelope = () => 'hold';
    client.pressKeys('abc');
    await settle();
    const conn = server.latest();
    conn.holds = false;
    conn.deliver({ t: 'holder_lost', reason: 'moved' });
    conn.deliver({ t: 'holder', holder: { userId: 'u1', name: 'u1', state: 'active' }, youHold: false });
    // the envelope in flight is refused: this window no longer holds the document
    server.onEnvelope = () => 'apply';
    server.held = [];
    conn.deliver({ t: 'ops_reject', reason: 'stale_version' });
    await settle();
    expect(client.session.view).toMatchObject({ unsavedHere: true, unsent: [], youHold: false });
    expect(client.editor!.getText()).toBe('abc');
    client.session.claimEdit();
    await settle(3000);
    expect(server.text()).toBe('abc');
    expect(client.session.view.unsavedHere).toBe(false);
    expect(client.session.view.status).toBe('synced');
  });

  it('text waiting for editing to move back is kept when the window closes, and offered as such', async () => {
    const storage = memoryStorage();
    const { server, client } = await world('u1', { storage });
    server.onEnvelope = () => 'hold';
    client.pressKeys('abc');
    await settle();
    server.held = [];
    const conn = server.latest();
    conn.holds = false;
    conn.deliver({ t: 'holder_lost', reason: 'moved' });
    // refused: this window no longer held the document when it came
    conn.deliver({ t: 'ops_reject', reason: 'forbidden' });
    await settle();
    expect(client.session.view.unsavedHere).toBe(true);
    client.dispose();
    const again = startClient(server, 'u1', { storage });
    clients.push(again);
    await settle();
    expect(again.session.view.unsent.map((u) => [u.text, u.cause])).toEqual([['a', { kind: 'refused', reason: 'forbidden' }], ['bc', { kind: 'moved' }]]);
  });
});

describe('the record of keys', () => {
  it('steady typing through two socket drops: all text saved, keyboard, key counts summing to the keys', async () => {
    const { server, client } = await world();
    let typed = '';
    for (let i = 0; i < 30; i++) {
      const ch = String.fromCharCode(97 + (i % 26));
      client.typeKeys(ch);
      typed += ch;
      if (i === 10 || i === 20) server.latest().close();
      await settle(100);
    }
    await settle(3000);
    expect(server.text()).toBe(typed);
    expect(opsOf(server).every((e) => e.meta.src === 'keyboard')).toBe(true);
    const sum = opsOf(server).filter((e) => e.steps.length).reduce((n, e) => n + e.meta.keyCount, 0);
    expect(sum).toBe(typed.length);
  });
});
