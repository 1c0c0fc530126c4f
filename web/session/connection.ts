// The link to the server: opening a session, its socket, the back-off, the lease and the tick.
import { DEGRADED_AFTER_MS, LEASE_MS, ServerFrame, TICK_MS } from '@/contract';
import type { ClientFrame, ServerFrameOf } from '@/contract';
import type { SyncTransport, TransportCallbacks } from './transport';
import type { SessionDeps, SessionReply } from './types';

const maxBackoffMs = 15000;

// A frame is read only whole: text that is not JSON, a kind this page does not know or
// a field of the wrong shape leaves the frame unheard, as though it never came.
export function decodeServerFrame(text: string): { frame: ServerFrame } | { error: string } {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return { error: 'not JSON' };
  }
  const parsed = ServerFrame.safeParse(data);
  if (parsed.success) return { frame: parsed.data };
  const t = (data as { t?: unknown } | null)?.t;
  const issue = parsed.error.issues[0];
  const where = issue?.path.length ? issue.path.join('.') : 't';
  return { error: `${typeof t === 'string' ? t.slice(0, 40) : 'a frame'} with an unreadable ${where}` };
}

function statusOf(e: unknown): number | null {
  const status = (e as { status?: unknown } | null)?.status;
  return e instanceof Error && typeof status === 'number' ? status : null;
}

export const signInOver = (e: unknown) => statusOf(e) === 401;

// What failed, in words a writer can act on; transport detail goes to the log only.
export function openFailureText(e: unknown): string {
  const status = statusOf(e);
  if (status === 401) return 'Your sign-in has ended. Sign in again to carry on.';
  if (status === 403) return 'You do not have access to this document any more.';
  if (status === 404) return 'This document could not be found. It may have been moved to the bin.';
  if (status !== null && status >= 500) return `The server could not open this document just now (error ${status}). Mirel keeps trying.`;
  if (status !== null) return `The server would not open this document (error ${status}).`;
  if (e instanceof Error) return 'Could not reach the server. Mirel keeps trying.';
  return 'Could not open document';
}

// The delay before the next attempt to open a session after `attempts` failed ones.
export const backoffDelay = (attempts: number) => Math.min(1000 * 2 ** attempts, maxBackoffMs);

// What the connection tells the session it serves.
export interface ConnectionEvents {
  // a session is about to be asked for, first or again
  opening: () => void;
  // the server opened a session: the old socket is closed already, the new one opens after this
  reply: (reply: SessionReply) => void;
  openFailed: (e: unknown) => void;
  socketOpened: () => void;
  frame: (frame: ServerFrame, now: number) => void;
  // the socket went without the document being given up
  socketClosed: () => void;
  tick: () => void;
  // false while nothing may open again by itself
  mayReopen: () => boolean;
}

export type LeaseState = 'passed' | 'late' | null;

// One document's link to the server: the session it opens, the socket of that session,
// the back-off between attempts, the lease the heartbeats keep and the tick.
export class Connection {
  private transport: SyncTransport | null = null;
  // every transport gets a number; frames of any other transport than the current one are not heard
  private generation = 0;
  private openGeneration = 0;
  private socketOpen = false;
  private backoffTimer: ReturnType<typeof setTimeout> | null = null;
  private backoffAttempts = 0;
  private tickTimer: ReturnType<typeof setInterval> | null = null;
  private lastHeard: number;
  private leaseDeadline: number;
  // the server ended this session: nothing opens by itself until a retry
  private revokedHere = false;
  private skewLogged = false;
  private lastLogState = '';
  private lastUnreadable = '';
  private ended = false;

  constructor(
    private readonly docId: () => string,
    private readonly deps: Pick<SessionDeps, 'apiRequest' | 'openTransport' | 'webLog'>,
    private readonly now: () => number,
    // the page's envelope counter, which each heartbeat reports
    private readonly counter: { readonly seq: number },
    private readonly events: ConnectionEvents,
  ) {
    this.lastHeard = now();
    this.leaseDeadline = this.lastHeard + LEASE_MS;
  }

  get isOpen(): boolean {
    return this.socketOpen;
  }

  get revoked(): boolean {
    return this.revokedHere;
  }

  open() {
    if (this.ended) return;
    const generation = ++this.openGeneration;
    this.cancelBackoff();
    this.events.opening();
    this.deps
      .apiRequest(`/docs/${encodeURIComponent(this.docId())}/session`, { method: 'POST' })
      .then((answer) => {
        if (generation !== this.openGeneration || this.ended) return;
        const reply = answer as SessionReply;
        this.close();
        this.stopTick();
        this.revokedHere = false;
        this.events.reply(reply);
        this.connect(reply.sessionId);
      })
      .catch((e: unknown) => {
        if (generation !== this.openGeneration || this.ended) return;
        this.deps.webLog(`[sync] opening the document failed: ${e instanceof Error ? e.message : String(e)}`);
        this.events.openFailed(e);
        // a server that is down for a moment is tried again on the back-off
        if (!signInOver(e)) this.backOff();
      });
  }

  retry() {
    this.revokedHere = false;
    this.backoffAttempts = 0;
    this.cancelBackoff();
    this.open();
  }

  revoke() {
    this.revokedHere = true;
    this.cancelBackoff();
  }

  dispose() {
    this.ended = true;
    this.close();
    this.stopTick();
    this.cancelBackoff();
  }

  send(frame: ClientFrame) {
    if (this.transport && this.socketOpen) void this.transport.send(frame);
  }

  // A send bound to the socket of now: once that socket has gone it sends nothing.
  pinned(): (frame: ClientFrame) => Promise<boolean> | void {
    const transport = this.transport;
    return (frame) => (transport && transport === this.transport && this.socketOpen ? transport.send(frame) : undefined);
  }

  heartbeat() {
    this.send({ t: 'hb', seq: this.counter.seq });
  }

  // Ends the current socket without giving the document up, and goes the reconnect path.
  drop() {
    if (!this.transport) return;
    this.transport.close();
    this.transport = null;
    this.generation++;
    this.socketOpen = false;
    this.events.socketClosed();
    this.backOff();
  }

  cancelBackoff() {
    if (this.backoffTimer !== null) clearTimeout(this.backoffTimer);
    this.backoffTimer = null;
  }

  // The server answered on this socket: the connection is alive.
  heardAt(now: number) {
    this.lastHeard = now;
  }

  // Where the lease stands: passed (the server has let this session go), late (nothing
  // heard for a while) or kept.
  lease(now: number): LeaseState {
    const socket = this.socketOpen ? 'open' : 'closed';
    if (now > this.leaseDeadline) {
      this.logState('locked', `lease elapsed: no hb_ack for ${Math.round((now - this.lastHeard) / 1000)}s, socket ${socket}`);
      return 'passed';
    }
    if (now - this.lastHeard > DEGRADED_AFTER_MS) {
      this.logState(
        'degraded',
        `no hb_ack for ${Math.round((now - this.lastHeard) / 1000)}s, lease has ${Math.round((this.leaseDeadline - now) / 1000)}s left, socket ${socket}`,
      );
      return 'late';
    }
    return null;
  }

  onFocus() {
    if (this.socketOpen) this.heartbeat();
    if (this.now() > this.leaseDeadline && !this.revokedHere && this.events.mayReopen()) this.open();
  }

  // One line a change of state, not one a tick.
  logState(state: string, detail: string) {
    if (state === this.lastLogState) return;
    this.lastLogState = state;
    this.deps.webLog(`[sync] ${state} - ${detail}`);
  }

  private connect(sessionId: string) {
    const generation = ++this.generation;
    this.transport = this.deps.openTransport(sessionId, this.callbacks(generation));
    this.tickTimer = setInterval(() => this.events.tick(), TICK_MS);
  }

  private callbacks(generation: number): TransportCallbacks {
    const mine = () => this.generation === generation && !this.ended;
    return {
      onOpen: () => mine() && this.opened(),
      onMessage: (text) => mine() && this.received(text),
      onClose: () => mine() && this.drop(),
    };
  }

  // Gives the document up: the server is told before the socket closes.
  private close() {
    if (!this.transport) return;
    this.send({ t: 'release' });
    this.transport.close();
    this.transport = null;
    this.socketOpen = false;
  }

  private stopTick() {
    if (this.tickTimer !== null) clearInterval(this.tickTimer);
    this.tickTimer = null;
  }

  private backOff() {
    if (this.revokedHere || this.backoffTimer !== null || this.ended || !this.events.mayReopen()) return;
    const delay = backoffDelay(this.backoffAttempts);
    this.backoffAttempts++;
    this.backoffTimer = setTimeout(() => {
      this.backoffTimer = null;
      this.open();
    }, delay);
  }

  private opened() {
    this.socketOpen = true;
    this.backoffAttempts = 0;
    this.cancelBackoff();
    this.lastHeard = this.now();
    this.leaseDeadline = this.lastHeard + LEASE_MS;
    this.events.socketOpened();
    this.heartbeat();
  }

  private received(text: string) {
    const decoded = decodeServerFrame(text);
    if ('error' in decoded) {
      // a server repeating one fault writes one line, not one a frame
      if (decoded.error !== this.lastUnreadable) this.deps.webLog(`[sync] a frame could not be read (${decoded.error}), ignored`);
      this.lastUnreadable = decoded.error;
      return;
    }
    const now = this.now();
    if (decoded.frame.t === 'hb_ack') this.acknowledged(decoded.frame, now);
    this.events.frame(decoded.frame, now);
  }

  private acknowledged(frame: ServerFrameOf<'hb_ack'>, now: number) {
    if (this.lastLogState !== '' && this.lastLogState !== 'synced') this.logState('synced', 'hb_ack received again');
    this.lastLogState = 'synced';
    this.lastHeard = now;
    this.leaseDeadline = now + LEASE_MS;
    const skew = frame.expiresAt - (now + LEASE_MS);
    if (!this.skewLogged && Number.isFinite(skew) && Math.abs(skew) > 10000) {
      this.skewLogged = true;
      const secs = Math.round(skew / 1000);
      this.deps.webLog(`[sync] this machine's clock is ${secs > 0 ? '+' : ''}${secs}s from the server's`);
    }
  }
}
