import { afterEach, describe, expect, it, vi } from 'vitest';
import { openSyncTransport } from './transport';

type Handler = (e: { event: string; payload: unknown }) => void;

function fakeBridge(connect: () => Promise<unknown>) {
  const calls: Array<[string, any]> = [];
  const handlers = new Map<string, Handler>();
  const stopped: string[] = [];
  let releaseListen: (() => void) | null = null;
  const bridge = {
    gateListen: false,
    core: {
      invoke: vi.fn(async (cmd: string, args: any) => {
        calls.push([cmd, args]);
        if (cmd === 'doc_connect') return connect();
        if (cmd === 'log_line') return null;
        return null;
      }),
    },
    event: {
      listen: async (name: string, handler: Handler) => {
        if (bridge.gateListen) await new Promise<void>((r) => (releaseListen = r));
        handlers.set(name, handler);
        return () => stopped.push(name);
      },
    },
  };
  (window as any).__MIREL__ = bridge;
  return { bridge, calls, handlers, stopped, openGate: () => releaseListen?.() };
}

const flushAll = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
};
const docCalls = (calls: Array<[string, any]>) => calls.filter(([c]) => c !== 'log_line');

afterEach(() => {
  delete (window as any).__MIREL__;
});

describe('desktop transport', () => {
  it('sends frames queued before doc_connect answers in order, with the generation', async () => {
    let answer!: (g: unknown) => void;
    const { calls } = fakeBridge(() => new Promise((r) => (answer = r)));
    const t = openSyncTransport('s/1?', { onOpen() {}, onMessage() {}, onClose() {} });
    t.send({ t: 'hb', seq: 0 });
    t.send({ t: 'claim' });
    t.send({ t: 'release' });
    await flushAll();
    answer(7);
    await flushAll();
    expect(docCalls(calls)).toEqual([
      ['doc_connect', { url: expect.stringContaining('/sync?session=s%2F1%3F') }],
      ['doc_send', { text: '{"t":"hb","seq":0}', generation: 7 }],
      ['doc_send', { text: '{"t":"claim"}', generation: 7 }],
      ['doc_send', { text: '{"t":"release"}', generation: 7 }],
    ]);
  });

  it('once connected, each frame is handed over at once, in order, whatever the earlier answers', async () => {
    const { bridge, calls } = fakeBridge(async () => 3);
    const t = openSyncTransport('s', { onOpen() {}, onMessage() {}, onClose() {} });
    await flushAll();
    const answers: Array<(v?: unknown) => void> = [];
    bridge.core.invoke.mockImplementation(async (cmd: string, args: any) => {
      calls.push([cmd, args]);
      if (cmd === 'doc_send' && args.text.includes('"a"')) throw new Error('sync socket closed');
      return new Promise((r) => answers.push(r));
    });
    const taken = [t.send({ t: 'ops', n: 'a' }), t.send({ t: 'ops', n: 'b' }), t.send({ t: 'ops', n: 'c' })];
    t.close();
    // nothing has answered yet, and every call is already made
    expect(docCalls(calls).map(([c, a]) => [c, a.text ?? null])).toEqual([
      ['doc_connect', null],
      ['doc_send', '{"t":"ops","n":"a"}'],
      ['doc_send', '{"t":"ops","n":"b"}'],
      ['doc_send', '{"t":"ops","n":"c"}'],
      ['doc_disconnect', null],
    ]);
    answers.forEach((r) => r(null));
    await flushAll();
    // each send says whether the shell took its frame
    expect(await Promise.all(taken)).toEqual([false, true, true]);
    expect(await t.send({ t: 'hb', seq: 1 })).toBe(false);
  });

  it('a failed doc_connect closes once; later sends and the close invoke nothing', async () => {
    const { calls, stopped } = fakeBridge(() => Promise.reject('refused'));
    const onClose = vi.fn();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = openSyncTransport('s', { onOpen() {}, onMessage() {}, onClose });
    await flushAll();
    const taken = t.send({ t: 'hb', seq: 0 });
    t.close();
    await flushAll();
    expect(await taken).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(docCalls(calls).map(([c]) => c)).toEqual(['doc_connect']);
    expect(stopped).toHaveLength(3);
    expect(error).toHaveBeenCalledWith('[sync] doc_connect failed:', 'refused');
    error.mockRestore();
  });

  it('a close before the listeners are registered connects nothing and stops them after', async () => {
    const f = fakeBridge(async () => 1);
    f.bridge.gateListen = true;
    const t = openSyncTransport('s', { onOpen() {}, onMessage() {}, onClose() {} });
    t.close();
    for (let i = 0; i < 3; i++) {
      await flushAll();
      f.openGate();
    }
    await flushAll();
    expect(docCalls(f.calls)).toEqual([]);
    expect(f.stopped).toHaveLength(3);
  });

  it('a close while doc_connect is pending disconnects that generation, and hears nothing more', async () => {
    let answer!: (g: unknown) => void;
    const f = fakeBridge(() => new Promise((r) => (answer = r)));
    const onMessage = vi.fn();
    const t = openSyncTransport('s', { onOpen() {}, onMessage, onClose() {} });
    await flushAll();
    t.close();
    f.handlers.get('sync:message')!({ event: 'sync:message', payload: '{"t":"hb_ack"}' });
    answer(42);
    await flushAll();
    expect(docCalls(f.calls).at(-1)).toEqual(['doc_disconnect', { generation: 42 }]);
    expect(onMessage).not.toHaveBeenCalled();
  });
});

describe('browser transport', () => {
  class FakeSocket {
    static OPEN = 1;
    static last: FakeSocket;
    readyState = 0;
    sent: string[] = [];
    onopen: (() => void) | null = null;
    onclose: (() => void) | null = null;
    onerror: (() => void) | null = null;
    onmessage: ((e: { data: string }) => void) | null = null;
    constructor(readonly url: string) {
      FakeSocket.last = this;
    }
    send(text: string) {
      this.sent.push(text);
    }
    close() {
      this.readyState = 3;
    }
  }

  it('drops frames before the socket opens and reports nothing after close', () => {
    vi.stubGlobal('WebSocket', FakeSocket);
    const onClose = vi.fn();
    const onOpen = vi.fn();
    const t = openSyncTransport('s', { onOpen, onMessage() {}, onClose });
    const socket = FakeSocket.last;
    t.send({ t: 'hb', seq: 0 });
    socket.readyState = 1;
    socket.onopen!();
    t.send({ t: 'hb', seq: 1 });
    t.close();
    socket.onclose!();
    expect(socket.sent).toEqual(['{"t":"hb","seq":1}']);
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
