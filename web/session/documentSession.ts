import { receiveTransaction, sendableSteps } from '@tiptap/pm/collab';
import type { Schema } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { Step } from '@tiptap/pm/transform';
import { DEGRADED_AFTER_MS, LEASE_MS, TICK_MS } from '@/contract';
import type { Envelope, Holder, IntegrityFlag, KeyEvent } from '@/contract';
import { planCarry, unconfirmedSteps, unsentTextOf } from './carryOver';
import type { CarryPlan } from './carryOver';
import { charDeltaOf, maxStepsPerEnvelope, metaFromWindow, signEnvelope } from './envelope';
import { trackerOf } from './provenance';
import type { TypingWindow } from './provenance';
import type { SyncTransport, TransportCallbacks } from './transport';
import { checkedTransaction, readSteps } from '@/editor/bounds';

export type SessionStatus = 'connecting' | 'synced' | 'pending' | 'reconnecting' | 'locked';

export interface SessionReply {
  sessionId: string;
  version: number;
  doc: unknown;
  canEdit: boolean;
  userId: string;
  role: string;
  isAssignee?: boolean;
  approvesOwnWork?: boolean;
  readOnlyReason?: string | null;
  holder: Holder | null;
  cooldownUntil: number | null;
  document: Record<string, unknown>;
}

export interface TakeoverResult {
  outcome: string;
  byName: string | null;
  cooldownUntil: number | null;
  at: number;
}

export interface HolderLost {
  reason: string;
  byName: string | null;
  at: number;
}

export interface SessionView {
  session: SessionReply | null;
  status: SessionStatus;
  participants: unknown[];
  lastReject: { reason: string; at: number } | null;
  error: string | null;
  resync: { nonce: number; version: number; doc: unknown } | null;
  commentsNonce: number;
  holder: Holder | null;
  youHold: boolean;
  cooldownUntil: number | null;
  takeoverResult: TakeoverResult | null;
  holderLost: HolderLost | null;
  socketOpen: boolean;
  // text that could not be carried into a rebuilt editor, offered to the writer
  unsent: { text: string; at: number } | null;
  // which document the current editor must be built from: the session id and the snapshot
  editorKey: string;
}

// What the session needs of an editor: TipTap's Editor satisfies it.
export interface SessionEditor {
  state: EditorState;
  schema: Schema;
  view: { dispatch: (tr: Transaction) => void };
  storage: Record<string, any>;
  isDestroyed?: boolean;
}

export interface SessionDeps {
  apiRequest: (path: string, options?: { method?: string; body?: unknown }) => Promise<any>;
  openTransport: (sessionId: string, callbacks: TransportCallbacks) => SyncTransport;
  signPayload: (sessionId: string, payload: string) => Promise<string | null | undefined>;
  envelopeSigningText: (envelope: Envelope) => string;
  sha256Hex: (text: string) => Promise<string>;
  webLog: (line: string) => void;
  now?: () => number;
  monotonic?: () => number;
}

export const integrityPerFrame = 100;
export const integrityQueueLimit = 1000;
export const keysPerFrame = 2000;
const awarenessGapMs = 3000;
const maxBackoffMs = 15000;
// Refusals for a stale version in a row before the document is fetched afresh.
const staleRetryLimit = 3;

function initialView(): SessionView {
  return {
    session: null,
    status: 'connecting',
    participants: [],
    lastReject: null,
    error: null,
    resync: null,
    commentsNonce: 0,
    holder: null,
    youHold: false,
    cooldownUntil: null,
    takeoverResult: null,
    holderLost: null,
    socketOpen: false,
    unsent: null,
    editorKey: '',
  };
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : 'Could not open document';
}

export class DocumentSession {
  private current: SessionView = initialView();
  private listeners = new Set<() => void>();
  private reply: SessionReply | null = null;
  private overlay: Record<string, unknown> | null = null;
  private editor: SessionEditor | null = null;
  private attachedKey = '';
  private transport: SyncTransport | null = null;
  private socketOpen = false;
  private pending = false;
  private pendingSteps: Step[] = [];
  private pendingSentAt = 0;
  private pendingWindow: TypingWindow | null = null;
  // steps sent in an envelope whose answer never came: the server may or may not hold them
  private uncertainCount = 0;
  private staleRejects = 0;
  private lastHeard: number;
  private leaseDeadline: number;
  private integrity: IntegrityFlag[] = [];
  private skewLogged = false;
  private lastLogState = '';
  private backoffTimer: ReturnType<typeof setTimeout> | null = null;
  private backoffAttempts = 0;
  private revoked = false;
  private lastAwareness = 0;
  private tickTimer: ReturnType<typeof setInterval> | null = null;
  private openGeneration = 0;
  private resyncGeneration = 0;
  // What becomes of the replaced editor's unconfirmed steps is decided when its
  // successor attaches, so that nothing typed in between is left behind.
  private carry: {
    key: string;
    from: SessionEditor;
    state: EditorState | null;
    window: TypingWindow | null;
    pendingWindow: TypingWindow | null;
    uncertain: number;
    target: { version: number; doc: unknown };
    replay: boolean;
  } | null = null;
  private disposed = false;
  private readonly now: () => number;
  private readonly monotonic: () => number;

  // The envelope counter belongs to the editor page and outlives any one session object.
  private readonly counter: { seq: number };

  constructor(
    private docId: string,
    private readonly clientID: string,
    private readonly deps: SessionDeps,
    counter?: { seq: number },
  ) {
    this.counter = counter ?? { seq: 0 };
    this.now = deps.now ?? (() => Date.now());
    this.monotonic = deps.monotonic ?? (() => performance.now());
    this.lastHeard = this.now();
    this.leaseDeadline = this.lastHeard + LEASE_MS;
  }

  get view(): SessionView {
    return this.current;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): SessionView => this.current;

  private set(patch: Partial<SessionView>) {
    this.current = { ...this.current, ...patch };
    for (const l of this.listeners) l();
  }

  private setStatus(status: SessionStatus) {
    if (this.current.status !== status) this.set({ status });
  }

  // "Saved" only once every step the editor holds is confirmed.
  private settledStatus(): SessionStatus {
    const editor = this.usableEditor();
    if (this.pending) return 'pending';
    if (editor && unconfirmedSteps(editor.state).length) return 'pending';
    return 'synced';
  }

  private log(state: string, detail: string) {
    if (state === this.lastLogState) return;
    this.lastLogState = state;
    this.deps.webLog(`[sync] ${state} - ${detail}`);
  }

  private send(frame: object) {
    if (this.transport && this.socketOpen) this.transport.send(frame);
  }

  // ---- lifecycle

  start() {
    this.open();
  }

  setDocId(docId: string) {
    if (docId === this.docId) return;
    this.docId = docId;
    this.open();
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this.closeTransport();
    this.cancelBackoff();
    this.listeners.clear();
  }

  private open() {
    if (this.disposed) return;
    const generation = ++this.openGeneration;
    this.setStatus('connecting');
    this.deps
      .apiRequest(`/docs/${encodeURIComponent(this.docId)}/session`, { method: 'POST' })
      .then((reply: SessionReply) => {
        if (generation !== this.openGeneration || this.disposed) return;
        this.onReply(reply);
      })
      .catch((e: unknown) => {
        if (generation !== this.openGeneration || this.disposed) return;
        this.set({ error: errorText(e), status: 'locked' });
      });
  }

  private closeTransport() {
    if (!this.transport) return;
    this.release();
    this.transport.close();
    this.transport = null;
    this.socketOpen = false;
    if (this.tickTimer !== null) clearInterval(this.tickTimer);
    this.tickTimer = null;
  }

  private onReply(reply: SessionReply) {
    const editor = this.usableEditor();
    const uncertain = this.uncertainCount + (this.pending ? this.pendingSteps.length : 0);
    this.closeTransport();
    const key = `${reply.sessionId}:0`;
    this.prepareCarry(key, editor, uncertain, { version: reply.version, doc: reply.doc }, true);
    this.pending = false;
    this.pendingSteps = [];
    this.uncertainCount = 0;
    this.staleRejects = 0;
    this.reply = reply;
    this.overlay = null;
    // a snapshot from before this reply is older than it: never rebuild from it
    this.resyncGeneration++;
    this.set({
      session: reply,
      holder: reply.holder ?? null,
      cooldownUntil: reply.cooldownUntil ?? null,
      youHold: false,
      resync: null,
      editorKey: key,
      socketOpen: false,
    });
    this.transport = this.deps.openTransport(reply.sessionId, this.handlers(reply.sessionId));
    this.tickTimer = setInterval(() => this.tick(), TICK_MS);
  }

  private handlers(sessionId: string): TransportCallbacks {
    const mine = () => this.reply?.sessionId === sessionId && !this.disposed;
    return {
      onOpen: () => mine() && this.onSocketOpen(),
      onMessage: (text) => mine() && this.onFrame(text),
      onClose: () => mine() && this.onSocketClosed(),
    };
  }

  private onSocketOpen() {
    this.socketOpen = true;
    this.backoffAttempts = 0;
    this.cancelBackoff();
    this.lastHeard = this.now();
    this.leaseDeadline = this.lastHeard + LEASE_MS;
    this.set({ socketOpen: true });
    if (!this.revoked) this.setStatus(this.settledStatus());
    this.send({ t: 'hb', seq: this.counter.seq });
    queueMicrotask(() => this.flush());
  }

  private onSocketClosed() {
    this.socketOpen = false;
    if (this.pending) this.uncertainCount += this.pendingSteps.length;
    this.pending = false;
    this.pendingSteps = [];
    this.set({ socketOpen: false });
    if (this.current.status !== 'locked') this.setStatus('reconnecting');
    this.scheduleBackoff();
  }

  private cancelBackoff() {
    if (this.backoffTimer !== null) clearTimeout(this.backoffTimer);
    this.backoffTimer = null;
  }

  private scheduleBackoff() {
    if (this.revoked || this.backoffTimer !== null || this.disposed) return;
    const delay = Math.min(1000 * 2 ** this.backoffAttempts, maxBackoffMs);
    this.backoffAttempts++;
    this.backoffTimer = setTimeout(() => {
      this.backoffTimer = null;
      this.open();
    }, delay);
  }

  retry = () => {
    this.revoked = false;
    this.backoffAttempts = 0;
    this.cancelBackoff();
    this.open();
  };

  // ---- the editor

  // The page builds its editor from `editorKey` and attaches it with that key;
  // only an editor built from the current document may send.
  attachEditor(editor: SessionEditor | null, key: string) {
    const carry = this.carry;
    if (carry && !carry.state && this.editor === carry.from && editor !== carry.from) this.snapshotCarry();
    this.editor = editor;
    this.attachedKey = editor ? key : '';
    if (!editor || key !== this.current.editorKey) return;
    if (carry && carry.key === key) {
      this.carry = null;
      this.settleCarry(editor, carry);
    }
    queueMicrotask(() => this.flush());
  }

  private prepareCarry(
    key: string,
    from: SessionEditor | null,
    uncertain: number,
    target: { version: number; doc: unknown },
    replay: boolean,
  ) {
    this.carry = from
      ? { key, from, state: null, window: null, pendingWindow: uncertain > 0 ? this.pendingWindow : null, uncertain, target, replay }
      : null;
  }

  private snapshotCarry() {
    const carry = this.carry!;
    carry.state = carry.from.state;
    carry.window = this.carriedWindow(carry.from, carry.pendingWindow);
  }

  private settleCarry(editor: SessionEditor, carry: NonNullable<DocumentSession['carry']>) {
    if (!carry.state) this.snapshotCarry();
    const state = carry.state!;
    // read against the old editor's schema: documents of two schemas never compare equal
    let plan = planCarry(state, carry.uncertain, carry.target, state.schema);
    // refused steps are never sent again: only an envelope lost in silence is replayed
    if (plan.kind === 'carry' && !carry.replay && !plan.includesUncertain) {
      plan = { kind: 'unsent', text: unsentTextOf(plan.steps.map((j) => Step.fromJSON(editor.schema, j))) };
    }
    if (plan.kind === 'unsent' && plan.text) this.set({ unsent: { text: plan.text, at: this.now() } });
    this.replayCarry(editor, plan, carry.window);
  }

  private usableEditor(): SessionEditor | null {
    const e = this.editor;
    if (!e || e.isDestroyed || this.attachedKey !== this.current.editorKey) return null;
    return e;
  }

  private carriedWindow(editor: SessionEditor, pending: TypingWindow | null): TypingWindow | null {
    const w = trackerOf(editor as any)?.window;
    const p = pending;
    if (!w && !p) return null;
    const base = w ?? p!;
    return {
      keyCount: (w?.keyCount ?? 0) + (p?.keyCount ?? 0),
      inputTypes: [...new Set([...(p?.inputTypes ?? []), ...(w?.inputTypes ?? [])])],
      tsFirst: p?.tsFirst || w?.tsFirst || 0,
      tsLast: w?.tsLast || p?.tsLast || 0,
      composing: false,
      source: base.source ?? p?.source ?? null,
      moveSrc: w?.moveSrc ?? p?.moveSrc ?? null,
    };
  }

  private replayCarry(editor: SessionEditor, plan: CarryPlan, window: TypingWindow | null) {
    if (plan.kind !== 'carry') return;
    try {
      const tr = editor.state.tr;
      for (const json of plan.steps) tr.step(Step.fromJSON(editor.schema, json));
      tr.setMeta('addToHistory', false);
      if (window) trackerOf(editor as any)?.adopt(window);
      editor.view.dispatch(tr);
      this.deps.webLog(`[sync] carried ${plan.steps.length} unconfirmed steps into the new session`);
    } catch {
      const text = unsentTextOf(plan.steps.map((s) => Step.fromJSON(editor.schema, s)));
      if (text) this.set({ unsent: { text, at: this.now() } });
    }
  }

  dismissUnsent = () => this.set({ unsent: null });

  // ---- frames

  private onFrame(text: string) {
    let frame: any;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (!frame || typeof frame !== 'object') return;
    const now = this.now();
    switch (frame.t) {
      case 'hello':
      case 'participants':
        this.set({ participants: Array.isArray(frame.participants) ? frame.participants : [] });
        break;
      case 'hb_ack': {
        if (this.lastLogState !== '' && this.lastLogState !== 'synced') this.log('synced', 'hb_ack received again');
        this.lastLogState = 'synced';
        this.lastHeard = now;
        this.leaseDeadline = now + LEASE_MS;
        const skew = Number(frame.expiresAt) - (now + LEASE_MS);
        if (!this.skewLogged && Number.isFinite(skew) && Math.abs(skew) > 10000) {
          this.skewLogged = true;
          const secs = Math.round(skew / 1000);
          this.deps.webLog(`[sync] this machine's clock is ${secs > 0 ? '+' : ''}${secs}s from the server's`);
        }
        if (this.current.status === 'reconnecting') this.setStatus(this.settledStatus());
        break;
      }
      case 'ops_ack':
        this.onAck(now);
        break;
      case 'ops_reject':
        this.onReject(String(frame.reason), now);
        break;
      case 'remote_ops':
        this.onRemoteOps(frame);
        break;
      case 'revoke':
        this.revoked = true;
        this.cancelBackoff();
        this.set({ status: 'locked', error: String(frame.reason) });
        break;
      case 'holder':
        this.set({
          holder: frame.holder ?? null,
          youHold: Boolean(frame.youHold),
          cooldownUntil: typeof frame.cooldownUntil === 'number' ? frame.cooldownUntil : null,
        });
        break;
      case 'takeover_result': {
        const cooldown = typeof frame.cooldownUntil === 'number' ? frame.cooldownUntil : null;
        this.set({
          takeoverResult: { outcome: String(frame.outcome), byName: frame.byName ?? null, cooldownUntil: cooldown, at: now },
          ...(cooldown !== null ? { cooldownUntil: cooldown } : {}),
        });
        break;
      }
      case 'holder_lost': {
        const reason = String(frame.reason);
        const editor = this.usableEditor();
        const text = reason !== 'moved' && editor ? unsentTextOf(unconfirmedSteps(editor.state)) : '';
        this.set({
          holderLost: { reason, byName: frame.byName ?? null, at: now },
          youHold: false,
          ...(text ? { unsent: { text, at: now } } : {}),
        });
        break;
      }
      case 'comments':
        this.set({ commentsNonce: this.current.commentsNonce + 1 });
        break;
      case 'document':
        this.overlay = {
          status: String(frame.status),
          reviewNote: frame.reviewNote ?? undefined,
          reviewNoteByName: frame.reviewNoteByName ?? undefined,
        };
        this.publishDocument();
        break;
      default:
        break;
    }
  }

  private onAck(now: number) {
    this.lastHeard = now;
    this.pending = false;
    this.staleRejects = 0;
    const editor = this.usableEditor();
    if (editor && this.pendingSteps.length) {
      const tr = receiveTransaction(
        editor.state,
        this.pendingSteps,
        this.pendingSteps.map(() => this.clientID),
        { mapSelectionBackward: true },
      );
      editor.view.dispatch(tr);
    }
    this.pendingSteps = [];
    this.pendingWindow = null;
    // confirming never lifts a lock: only a new session does
    if (this.current.status !== 'locked') this.setStatus(this.settledStatus());
    queueMicrotask(() => this.flush());
  }

  private onReject(reason: string, now: number) {
    this.pending = false;
    this.pendingSteps = [];
    this.set({ lastReject: { reason, at: now } });
    if (reason === 'stale_version') {
      // The steps stay in the editor and go out again once the remote steps have come in.
      this.staleRejects++;
      if (this.current.status !== 'locked') this.setStatus(this.settledStatus());
      if (this.staleRejects >= staleRetryLimit) {
        this.staleRejects = 0;
        this.resync(0);
      } else {
        setTimeout(() => this.flush(), 0);
      }
      return;
    }
    if (this.current.status !== 'locked') this.setStatus('synced');
    this.resync(0);
  }

  private onRemoteOps(frame: any) {
    const editor = this.usableEditor();
    if (!editor) return;
    const entries: unknown[] = Array.isArray(frame.steps) ? frame.steps : [];
    if (!entries.length) return;
    let steps: Step[];
    let tr: Transaction;
    try {
      steps = readSteps(editor.schema, entries);
      const author = String(frame.authorId);
      tr = checkedTransaction(receiveTransaction(editor.state, steps, steps.map(() => author), { mapSelectionBackward: true }));
    } catch (e) {
      // all or nothing: a batch that cannot be read or applied is not applied in part
      this.deps.webLog(`[sync] remote steps could not be applied (${e instanceof Error ? e.message : String(e)}), resyncing`);
      this.resync(0);
      return;
    }
    editor.view.dispatch(tr);
  }

  private resync(uncertain: number) {
    const generation = ++this.resyncGeneration;
    const replyAtStart = this.reply;
    this.deps
      .apiRequest(`/docs/${encodeURIComponent(this.docId)}/snapshot`)
      .then((snap: { version: number; doc: unknown }) => {
        if (generation !== this.resyncGeneration || this.disposed || replyAtStart !== this.reply || !this.reply) return;
        const nonce = Math.max(this.now(), (this.current.resync?.nonce ?? 0) + 1);
        const key = `${this.reply.sessionId}:${nonce}`;
        this.prepareCarry(key, this.usableEditor(), uncertain, snap, uncertain > 0);
        this.pending = false;
        this.pendingSteps = [];
        this.uncertainCount = 0;
        this.set({ resync: { nonce, version: snap.version, doc: snap.doc }, editorKey: key });
      })
      .catch(() => {
        if (generation !== this.resyncGeneration || this.disposed) return;
        if (this.current.status !== 'locked') this.setStatus('reconnecting');
      });
  }

  private publishDocument() {
    if (!this.reply) return;
    const document = { ...(this.reply.document ?? {}), ...Object.fromEntries(Object.entries(this.overlay ?? {}).filter(([, v]) => v !== undefined)) };
    if (this.overlay) {
      for (const [k, v] of Object.entries(this.overlay)) if (v === undefined) delete (document as Record<string, unknown>)[k];
    }
    this.set({ session: { ...this.reply, document } });
  }

  patchDocument = (fields: Record<string, unknown>) => {
    this.overlay = { ...(this.overlay ?? {}), ...fields };
    this.publishDocument();
  };

  // ---- the tick

  tick() {
    const now = this.now();
    if (this.pending && now - this.pendingSentAt > DEGRADED_AFTER_MS) {
      this.log('degraded', `no answer to an operation for ${Math.round((now - this.pendingSentAt) / 1000)}s, resyncing`);
      const lost = this.pendingSteps.length;
      this.pending = false;
      this.pendingSteps = [];
      this.resync(lost);
    }
    if (this.socketOpen) {
      this.send({ t: 'hb', seq: this.counter.seq });
      while (this.integrity.length) this.send({ t: 'integrity', events: this.integrity.splice(0, integrityPerFrame) });
      trackerOf(this.usableEditor() as any)?.flush();
    }
    const socket = this.socketOpen ? 'open' : 'closed';
    if (now > this.leaseDeadline) {
      this.log('locked', `lease elapsed: no hb_ack for ${Math.round((now - this.lastHeard) / 1000)}s, socket ${socket}`);
      this.setStatus('locked');
    } else if (now - this.lastHeard > DEGRADED_AFTER_MS) {
      this.log(
        'degraded',
        `no hb_ack for ${Math.round((now - this.lastHeard) / 1000)}s, lease has ${Math.round((this.leaseDeadline - now) / 1000)}s left, socket ${socket}`,
      );
      if (this.current.status !== 'locked') this.setStatus('reconnecting');
    }
  }

  onFocus = () => {
    if (this.socketOpen) this.send({ t: 'hb', seq: this.counter.seq });
    if (this.now() > this.leaseDeadline) this.open();
  };

  // ---- sending

  flush = () => {
    const editor = this.usableEditor();
    const reply = this.reply;
    if (!this.transport || !this.socketOpen || !editor || !reply || this.pending || this.current.status === 'locked') return;
    const sendable = sendableSteps(editor.state);
    if (!sendable || !sendable.steps.length) return;
    const steps = (sendable.steps as Step[]).slice(0, maxStepsPerEnvelope);
    const charDelta = charDeltaOf(steps);
    const tracker = trackerOf(editor as any);
    const { meta, move } = metaFromWindow(tracker, charDelta, this.monotonic);
    this.pending = true;
    this.pendingSteps = steps;
    this.pendingSentAt = this.now();
    this.pendingWindow = tracker ? { ...tracker.window, inputTypes: [...tracker.window.inputTypes] } : null;
    this.setStatus('pending');
    tracker?.reset();
    const transport = this.transport;
    const seq = ++this.counter.seq;
    const version = sendable.version;
    void (async () => {
      if (move) {
        meta.moveSrc = { from: move.from, to: move.to, atVersion: move.atVersion, contentHash: await this.deps.sha256Hex(move.text) };
      }
      const envelope: Envelope = { docId: this.docId, v: version, seq, steps: steps.map((s) => s.toJSON()), meta };
      const signed = await signEnvelope(envelope, reply.sessionId, this.deps);
      // the socket may have gone meanwhile; a new session resends what stays unconfirmed
      if (transport === this.transport && this.socketOpen) transport.send({ t: 'ops', env: signed });
    })();
  };

  reportIntegrity = (flag: IntegrityFlag) => {
    this.integrity.push(flag);
    if (this.integrity.length > integrityQueueLimit) this.integrity.splice(0, this.integrity.length - integrityQueueLimit);
  };

  sendKeyStream = (events: KeyEvent[]) => {
    if (!this.socketOpen) return;
    for (let i = 0; i < events.length; i += keysPerFrame) this.send({ t: 'keys', events: events.slice(i, i + keysPerFrame) });
  };

  sendAwareness = (anchor: number, head: number) => {
    const now = this.now();
    if (!this.socketOpen || now - this.lastAwareness < awarenessGapMs) return;
    this.lastAwareness = now;
    this.send({ t: 'awareness', anchor, head });
  };

  // ---- holding

  release = () => this.send({ t: 'release' });
  claimEdit = () => this.send({ t: 'claim' });
  requestEdit = () => this.send({ t: 'takeover_request' });
  respondToRequest = (accept: boolean) => this.send({ t: 'takeover_respond', accept });
  forceEdit = () => this.send({ t: 'takeover_force' });
  clearTakeoverResult = () => this.set({ takeoverResult: null });
}
