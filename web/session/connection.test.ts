import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TransportCallbacks } from './transport';
import { backoffDelay, Connection } from './connection';
import type { ConnectionEvents } from './connection';

interface FakeSocket {
  sessionId: string;
  callbacks: TransportCallbacks;
  sent: Array<{ t: string }>;
  closed: boolean;
}

function rig({ mayReopen = (): boolean => true }: { mayReopen?: () => boolean } = {}) {
  const sockets: FakeSocket[] = [];
  const answers: Array<{ resolve: (reply: unknown) => void; reject: (e: unknown) => void }> = [];
  let opened = 0;
  const events: ConnectionEvents = {
    opening: () => opened++,
    reply: vi.fn(),
    openFailed: vi.fn(),
    socketOpened: vi.fn(),
    frame: vi.fn(),
    socketClosed: vi.fn(),
    tick: vi.fn(),
    mayReopen,
  };
  const connection = new Connection(
    () => 'd1',
    {
      apiRequest: () => new Promise((resolve, reject) => answers.push({ resolve, reject })),
      openTransport: (sessionId, callbacks) => {
        const socket: FakeSocket = { sessionId, callbacks, sent: [], closed: false };
        sockets.push(socket);
        return { send: (frame) => void socket.sent.push(frame as { t: string }), close: () => void (socket.closed = true) };
      },
      webLog: () => {},
    },
    () => Date.now(),
    { seq: 0 },
    events,
  );
  // answers the latest session request with a session of this id, and opens its socket
  const session = async (sessionId: string) => {
    answers[answers.length - 1].resolve({ sessionId });
    await vi.advanceTimersByTimeAsync(0);
    const socket = sockets[sockets.length - 1];
    socket.callbacks.onOpen();
    return socket;
  };
  return { connection, events, sockets, answers, session, opens: () => opened };
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe('the connection', () => {
  it('backs off 1, 2, 4, 8 s to 15 s at most', () => {
    expect([0, 1, 2, 3, 4, 5, 9].map(backoffDelay)).toEqual([1000, 2000, 4000, 8000, 15000, 15000, 15000]);
  });

  it('hears nothing more from a socket once it is gone, and a send bound to it does not reach the next', async () => {
    const r = rig();
    r.connection.open();
    const first = await r.session('s-1');
    const send = r.connection.pinned();
    first.callbacks.onClose();
    expect(r.events.socketClosed).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(backoffDelay(0));
    const second = await r.session('s-2');
    // the old socket's late answer is not the new one's
    first.callbacks.onMessage(JSON.stringify({ t: 'ops_ack' }));
    first.callbacks.onClose();
    expect(r.events.frame).not.toHaveBeenCalled();
    expect(r.events.socketClosed).toHaveBeenCalledTimes(1);
    void send({ t: 'claim' });
    expect(second.sent.map((f) => f.t)).toEqual(['hb']);
    second.callbacks.onMessage(JSON.stringify({ t: 'ops_ack' }));
    expect(r.events.frame).toHaveBeenCalledTimes(1);
  });

  it('gives the document up before a new session replaces the socket', async () => {
    const r = rig();
    r.connection.open();
    const first = await r.session('s-1');
    r.connection.open();
    await r.session('s-2');
    expect(first.sent.map((f) => f.t)).toEqual(['hb', 'release']);
    expect(first.closed).toBe(true);
  });

  it('takes only the answer to its latest request for a session', async () => {
    const r = rig();
    r.connection.open();
    r.connection.open();
    r.answers[0].resolve({ sessionId: 'late' });
    await vi.advanceTimersByTimeAsync(0);
    expect(r.events.reply).not.toHaveBeenCalled();
    await r.session('s-2');
    expect(r.sockets.map((s) => s.sessionId)).toEqual(['s-2']);
  });

  it('opens nothing by itself once revoked, or while it may not, until asked to retry', async () => {
    let may = false;
    const r = rig({ mayReopen: () => may });
    r.connection.open();
    const first = await r.session('s-1');
    first.callbacks.onClose();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.opens()).toBe(1);
    may = true;
    r.connection.retry();
    const second = await r.session('s-2');
    r.connection.revoke();
    second.callbacks.onClose();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.opens()).toBe(2);
    r.connection.retry();
    expect(r.opens()).toBe(3);
  });

  it('retries a failed open on the back-off, but not an ended sign-in', async () => {
    const r = rig();
    r.connection.open();
    r.answers[0].reject(Object.assign(new Error('API 503'), { status: 503 }));
    await vi.advanceTimersByTimeAsync(backoffDelay(0));
    expect(r.opens()).toBe(2);
    r.answers[1].reject(Object.assign(new Error('API 401'), { status: 401 }));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.opens()).toBe(2);
    expect(r.events.openFailed).toHaveBeenCalledTimes(2);
  });
});
