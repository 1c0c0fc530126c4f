import { getVersion, receiveTransaction, sendableSteps } from '@tiptap/pm/collab';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { Step } from '@tiptap/pm/transform';
import { DEGRADED_AFTER_MS, LEASE_MS, ServerFrame, TICK_MS } from '@/contract';
import type { ClientFrame, Envelope, Holder, IntegrityFlag, KeyEvent, ServerFrameOf } from '@/contract';
import { confirmedDocOf, planCarry, sliceOfText, unconfirmedSteps, unsentTextOf, withoutRefused } from './carryOver';
import type { CarryPlan } from './carryOver';
import { charDeltaOf, maxStepsPerEnvelope, metaFromWindow, signEnvelope } from './envelope';
import { isFree } from './holder';
import { carriedKey, mergeWindows, trackerOf } from '@/editor/provenance';
import type { TypingWindow } from '@/editor/provenance';
import { docDigest, forgetKeptText, keepText, keptTextOf } from './keptText';
import type { KeptCause, KeptText } from './keptText';
import type { SyncTransport, TransportCallbacks } from './transport';
import { checkedTransaction, readSteps } from '@/editor/bounds';
import { documentSchema } from '@/editor/extensions';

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

// Why a text did not reach the server: a refusal (with its reason), the document
// changing on the server first, the document passing to somebody else, the sign-in
// ending, editing moving to the writer's other window, the writer leaving the document.
export type UnsentCause = KeptCause;

export interface UnsentText {
  id: number;
  text: string;
  cause: UnsentCause;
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
  // a holder frame has said who holds the document: until then an editor that may become editable waits for it
  holderHeard: boolean;
  cooldownUntil: number | null;
  takeoverResult: TakeoverResult | null;
  holderLost: HolderLost | null;
  socketOpen: boolean;
  // every text that could not be saved, kept until the writer dismisses it
  unsent: UnsentText[];
  // which document the current editor must be built from: the session id and the snapshot
  editorKey: string;
  // the account's sign-in is over: the page sends the writer to sign in again
  signInExpired: boolean;
  // editing moved to the writer's other window while text typed here was not yet saved:
  // it waits here until editing moves back
  unsavedHere: boolean;
}

// What the session needs of an editor: TipTap's Editor satisfies it.
export interface SessionEditor {
  state: EditorState;
  schema: Schema;
  view: { dispatch: (tr: Transaction) => void };
  storage: Record<string, unknown>;
  isDestroyed?: boolean;
  isEditable?: boolean;
}

// Sends each change as it is made: the envelope is built from the state the
// editor is about to show and its signature asked for before the editor redraws
// for it (the change's steps and their typing record are complete by then).
export function sendOnChange(
  editor: { on: (event: 'beforeTransaction', fn: (p: BeforeTransaction) => void) => unknown; off: (event: 'beforeTransaction', fn: (p: BeforeTransaction) => void) => unknown },
  flush: (next?: EditorState) => void,
): () => void {
  const listener = ({ transaction, nextState }: BeforeTransaction) => {
    if (transaction.docChanged && !transaction.getMeta('preventUpdate')) flush(nextState);
  };
  editor.on('beforeTransaction', listener);
  return () => void editor.off('beforeTransaction', listener);
}
interface BeforeTransaction {
  transaction: Transaction;
  nextState: EditorState;
}

export interface SessionDeps {
  apiRequest: (path: string, options?: { method?: string; body?: unknown }) => Promise<unknown>;
  openTransport: (sessionId: string, callbacks: TransportCallbacks) => SyncTransport;
  signPayload: (sessionId: string, payload: string) => Promise<string | null | undefined>;
  envelopeSigningText: (envelope: Envelope) => string;
  sha256Hex: (text: string) => Promise<string>;
  webLog: (line: string) => void;
  now?: () => number;
  monotonic?: () => number;
  // where text not yet confirmed waits while the writer signs in again
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
}

export const integrityPerFrame = 100;
export const integrityQueueLimit = 1000;
export const keysPerFrame = 2000;
const awarenessGapMs = 3000;
const maxBackoffMs = 15000;
// Refusals for a stale version in a row before the document is fetched afresh.
const staleRetryLimit = 3;
const unsentLimit = 50;
const mergeUnsentMs = 10_000;
const participantsLimit = 500;

type RemoteOps = ServerFrameOf<'remote_ops'>;
// remote changes kept for an editor that is still being built
const maxHeldRemote = 10_000;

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
    holderHeard: false,
    cooldownUntil: null,
    takeoverResult: null,
    holderLost: null,
    socketOpen: false,
    unsent: [],
    editorKey: '',
    signInExpired: false,
    unsavedHere: false,
  };
}

// The text of a document, blocks a line each: what tells whether the server holds a text.
function textDigest(doc: PMNode): string {
  return docDigest(doc.textBetween(0, doc.content.size, '\n', '\ufffc'));
}

function statusOf(e: unknown): number | null {
  const status = (e as { status?: unknown } | null)?.status;
  return e instanceof Error && typeof status === 'number' ? status : null;
}

const signInOver = (e: unknown) => statusOf(e) === 401;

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

// A snapshot is used only when it is whole: a version and a document of the editor's schema.
function readSnapshot(snap: unknown, schema: Schema | null): { version: number; doc: unknown } | null {
  const s = snap as { version?: unknown; doc?: unknown } | null;
  if (!s || typeof s !== 'object' || !Number.isInteger(s.version) || (s.version as number) < 0) return null;
  if (!s.doc || typeof s.doc !== 'object' || (s.doc as { type?: unknown }).type !== 'doc') return null;
  if (schema) {
    try {
      schema.nodeFromJSON(s.doc).check();
    } catch {
      return null;
    }
  }
  return { version: s.version as number, doc: s.doc };
}

interface Carry {
  key: string;
  from: SessionEditor;
  state: EditorState | null;
  // the typing record of the unconfirmed steps, stretch by stretch, each of one source
  windows: TypingWindow[] | null;
  uncertainWindow: TypingWindow | null;
  uncertain: number;
  refused: number;
  refusedReason: string;
  target: { version: number; doc: unknown };
  // everything unconfirmed leaves the editor and is offered under this cause
  giveUp?: UnsentCause | null;
}

// The stretches of the last `count` unconfirmed steps: the first ones were taken by the
// server or refused, and go with the stretches that made them.
export function carriedStretches(windows: readonly TypingWindow[], count: number): TypingWindow[] {
  let drop = Math.max(0, windows.reduce((n, w) => n + w.steps, 0) - count);
  const kept: TypingWindow[] = [];
  for (const w of windows) {
    const gone = Math.min(w.steps, drop);
    drop -= gone;
    if (gone === w.steps && w.steps > 0) continue;
    // a stretch partly taken keeps the share of its keys that its remaining steps make
    const keyCount = gone > 0 ? Math.round((w.keyCount * (w.steps - gone)) / w.steps) : w.keyCount;
    // a move's hash is of its first steps' text, which is gone
    kept.push({ ...w, inputTypes: [...w.inputTypes], keyCount, moveSrc: gone > 0 ? null : w.moveSrc, steps: w.steps - gone });
  }
  return kept;
}

export class DocumentSession {
  private current: SessionView = initialView();
  private listeners = new Set<() => void>();
  private reply: SessionReply | null = null;
  private overlay: Record<string, unknown> | null = null;
  private editor: SessionEditor | null = null;
  private attachedKey = '';
  private transport: SyncTransport | null = null;
  // every transport gets a number; frames of any other transport than the current one are not heard
  private transportGeneration = 0;
  private socketOpen = false;
  // the current document session's own `holder` frame said it holds: only then does it send steps
  private holdsHere = false;
  private pending = false;
  private pendingSteps: Step[] = [];
  private pendingSeq = 0;
  private pendingSentAt = 0;
  private pendingWindow: TypingWindow | null = null;
  // the editor gave the envelope in flight up (the document passed on); an answer only brings it in line
  private pendingOrphaned = false;
  // steps sent in an envelope whose answer never came: the server may or may not hold them
  private uncertainCount = 0;
  private uncertainWindow: TypingWindow | null = null;
  private staleRejects = 0;
  private resyncing = false;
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
  private unsentIds = 0;
  // What becomes of the replaced editor's unconfirmed steps is decided when its
  // successor attaches, so that nothing typed in between is left behind.
  private carry: Carry | null = null;
  // other authors' steps that arrive while the editor is being rebuilt
  private heldRemote: RemoteOps[] = [];
  // held while the current session's first editor has not taken its text, more than can be kept
  private heldOverflow = false;
  private lastUnreadable = '';
  private disposed = false;
  // editing moved to another window of this writer: what is unconfirmed waits for it to come back
  private movedAway = false;
  // the last editor attached, read once more when the page goes
  private lastEditor: SessionEditor | null = null;
  // what was unconfirmed is in the page's storage already
  private keptAway = false;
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
    if (this.pending || this.carry || this.resyncing) return 'pending';
    const editor = this.usableEditor();
    if (editor && unconfirmedSteps(editor.state).length) return 'pending';
    return 'synced';
  }

  // The status once something settled, while the socket is up and nothing locks the page.
  private refreshStatus() {
    this.refreshUnsavedHere();
    if (this.current.status === 'locked' || !this.socketOpen) return;
    this.setStatus(this.settledStatus());
  }

  private refreshUnsavedHere() {
    const editor = this.usableEditor();
    const unsaved = this.movedAway && !this.current.youHold && (this.pending || !!this.carry || (!!editor && unconfirmedSteps(editor.state).length > 0));
    if (unsaved !== this.current.unsavedHere) this.set({ unsavedHere: unsaved });
  }

  private log(state: string, detail: string) {
    if (state === this.lastLogState) return;
    this.lastLogState = state;
    this.deps.webLog(`[sync] ${state} - ${detail}`);
  }

  private send(frame: ClientFrame) {
    if (this.transport && this.socketOpen) this.transport.send(frame);
  }

  private addUnsent(text: string, cause: UnsentCause, merge = true) {
    if (!text) return;
    const list = this.current.unsent;
    const last = list[list.length - 1];
    // one refusal after another of one kind reads as one stretch of text
    if (merge && last && JSON.stringify(last.cause) === JSON.stringify(cause) && this.now() - last.at < mergeUnsentMs) {
      this.set({ unsent: [...list.slice(0, -1), { ...last, text: last.text + text, at: this.now() }] });
      return;
    }
    const entry: UnsentText = { id: ++this.unsentIds, text, cause, at: this.now() };
    this.set({ unsent: [...this.current.unsent, entry].slice(-unsentLimit) });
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
    this.keepOnLeave();
    this.disposed = true;
    this.closeTransport();
    this.stopTick();
    this.cancelBackoff();
    this.listeners.clear();
  }

  private open() {
    if (this.disposed) return;
    const generation = ++this.openGeneration;
    this.cancelBackoff();
    // a re-open is part of reconnecting: the wait for the overlay does not start again
    if (this.current.status !== 'reconnecting') this.setStatus('connecting');
    this.deps
      .apiRequest(`/docs/${encodeURIComponent(this.docId)}/session`, { method: 'POST' })
      .then((reply) => {
        if (generation !== this.openGeneration || this.disposed) return;
        this.onReply(reply as SessionReply);
      })
      .catch((e: unknown) => {
        if (generation !== this.openGeneration || this.disposed) return;
        this.deps.webLog(`[sync] opening the document failed: ${e instanceof Error ? e.message : String(e)}`);
        // the first open has nothing to show; a failed re-open goes on reconnecting, the editor keeps its text
        this.set({ error: openFailureText(e), status: this.reply && !signInOver(e) ? 'reconnecting' : 'locked' });
        if (signInOver(e)) this.signInEnded();
        // a server that is down for a moment is tried again on the back-off
        else this.scheduleBackoff();
      });
  }

  private stopTick() {
    if (this.tickTimer !== null) clearInterval(this.tickTimer);
    this.tickTimer = null;
  }

  private closeTransport() {
    if (!this.transport) return;
    this.release();
    this.transport.close();
    this.transport = null;
    this.socketOpen = false;
  }

  // Ends the current socket without giving the document up, and goes the reconnect path.
  private dropSocket() {
    if (!this.transport) return;
    this.transport.close();
    this.transport = null;
    this.transportGeneration++;
    this.onSocketClosed();
  }

  private onReply(reply: SessionReply) {
    const editor = this.usableEditor();
    const inFlight = this.pending && !this.pendingOrphaned;
    const uncertain = this.uncertainCount + (inFlight ? this.pendingSteps.length : 0);
    const uncertainWindow = inFlight ? mergeWindows(this.uncertainWindow, this.pendingWindow) : this.uncertainWindow;
    this.closeTransport();
    this.stopTick();
    this.pending = false;
    this.pendingOrphaned = false;
    this.pendingSteps = [];
    this.pendingWindow = null;
    this.uncertainCount = 0;
    this.uncertainWindow = null;
    this.staleRejects = 0;
    this.resyncing = false;
    this.holdsHere = false;
    this.reply = reply;
    this.overlay = null;
    this.revoked = false;
    // a snapshot from before this reply is older than it: never rebuild from it
    this.resyncGeneration++;
    const target = { version: reply.version, doc: reply.doc };
    const kept = editor && !this.carry ? this.keepEditor(editor, uncertain, uncertainWindow, target) : false;
    let editorKey = this.current.editorKey;
    let resync = this.current.resync;
    if (!kept) {
      editorKey = `${reply.sessionId}:0`;
      resync = null;
      const from = this.carry?.from ?? editor;
      this.carry = from
        ? { key: editorKey, from, state: null, windows: null, uncertainWindow: uncertain > 0 ? uncertainWindow : null, uncertain, refused: 0, refusedReason: '', target }
        : null;
      // what an earlier session held for an editor never built is in this session's snapshot
      if (!this.carry) {
        this.heldRemote = [];
        this.heldOverflow = false;
      }
    }
    this.set({
      session: reply,
      holder: reply.holder ?? null,
      cooldownUntil: reply.cooldownUntil ?? null,
      resync,
      editorKey,
      socketOpen: false,
      error: null,
      signInExpired: false,
    });
    this.offerKeptText(reply);
    const generation = ++this.transportGeneration;
    this.transport = this.deps.openTransport(reply.sessionId, this.handlers(generation));
    this.tickTimer = setInterval(() => this.tick(), TICK_MS);
  }

  // A new session whose document is the one the editor already stands on keeps the
  // editor (its focus, caret and undo history); an envelope the server took without
  // answering is confirmed in place.
  private keepEditor(
    editor: SessionEditor,
    uncertain: number,
    uncertainWindow: TypingWindow | null,
    target: { version: number; doc: unknown },
  ): boolean {
    const state = editor.state;
    let next: PMNode;
    try {
      next = editor.schema.nodeFromJSON(target.doc);
    } catch {
      return false;
    }
    const confirmed = confirmedDocOf(state);
    if (!confirmed) return false;
    const base = getVersion(state);
    const steps = unconfirmedSteps(state);
    const tracker = trackerOf(editor);
    const carried = (n: number) => this.deps.webLog(`[sync] carried ${n} unconfirmed steps into the new session`);
    if (target.version === base && confirmed.eq(next)) {
      // the lost envelope never arrived: its steps go out again with their own typing record
      if (uncertain > 0 && uncertainWindow) tracker?.restore(uncertainWindow);
      carried(steps.length);
      return true;
    }
    const applied = Math.min(uncertain, steps.length);
    if (applied === 0 || target.version !== base + applied) return false;
    let doc = confirmed;
    for (let i = 0; i < applied; i++) {
      const r = steps[i].apply(doc);
      if (!r.doc) return false;
      doc = r.doc;
    }
    if (!doc.eq(next)) return false;
    const tr = receiveTransaction(state, steps.slice(0, applied), steps.slice(0, applied).map(() => this.clientID), { mapSelectionBackward: true });
    editor.view.dispatch(tr);
    carried(steps.length - applied);
    return true;
  }

  private handlers(generation: number): TransportCallbacks {
    const mine = () => this.transportGeneration === generation && !this.disposed;
    return {
      onOpen: () => mine() && this.onSocketOpen(),
      onMessage: (text) => mine() && this.onFrame(text),
      onClose: () => {
        if (!mine()) return;
        this.transport?.close();
        this.transport = null;
        this.transportGeneration++;
        this.onSocketClosed();
      },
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
    this.holdsHere = false;
    if (this.pending && !this.pendingOrphaned) {
      this.uncertainCount += this.pendingSteps.length;
      this.uncertainWindow = mergeWindows(this.uncertainWindow, this.pendingWindow);
    }
    this.pendingOrphaned = false;
    this.pending = false;
    this.pendingSteps = [];
    this.pendingWindow = null;
    this.set({ socketOpen: false });
    if (this.current.status !== 'locked') this.setStatus('reconnecting');
    this.scheduleBackoff();
  }

  private cancelBackoff() {
    if (this.backoffTimer !== null) clearTimeout(this.backoffTimer);
    this.backoffTimer = null;
  }

  private scheduleBackoff() {
    if (this.revoked || this.backoffTimer !== null || this.disposed || this.current.signInExpired) return;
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

  // ---- sign-in

  private storageKey(userId: string) {
    return { storage: this.deps.storage ?? null, userId, docId: this.docId };
  }

  // The sign-in is over: what is not confirmed waits in the page's storage, for this
  // user and document only, until the document opens again.
  private signInEnded() {
    if (this.current.signInExpired) return;
    this.keepAway({ kind: 'signin' });
    this.cancelBackoff();
    this.set({ signInExpired: true, status: 'locked', error: openFailureText(Object.assign(new Error('API 401'), { status: 401 })) });
  }

  // The page goes (the writer left the document or closed the window): what is not
  // confirmed waits in the page's storage, as after an ended sign-in.
  keepOnLeave = () => {
    if (!this.disposed) this.keepAway(this.movedAway ? { kind: 'moved' } : { kind: 'left' });
  };

  private keepAway(cause: UnsentCause) {
    const userId = this.reply?.userId;
    if (!userId || this.keptAway) return;
    const texts = this.keptTextsNow(cause);
    if (!texts.length) return;
    this.keptAway = true;
    keepText(this.storageKey(userId), texts);
  }

  // Every text not confirmed, each with its own reason: those on the bar, the refused
  // steps a rebuild has yet to take out, the envelope whose answer never came (with the
  // document the server would have if it took it) and what was never sent.
  private keptTextsNow(cause: UnsentCause): KeptText[] {
    const texts: KeptText[] = this.current.unsent.map((u) => ({ text: u.text, cause: u.cause }));
    const carry = this.carry;
    const editor = carry?.from ?? this.usableEditor() ?? this.lastEditor;
    if (!editor) return texts;
    const state = carry?.state ?? editor.state;
    const steps = unconfirmedSteps(state);
    const push = (text: string, why: UnsentCause, extra: Pick<KeptText, 'heldIf' | 'continues'> = {}) => {
      if (text) texts.push({ text, cause: why, ...(extra.heldIf ? { heldIf: extra.heldIf } : {}), ...(extra.continues ? { continues: true } : {}) });
    };
    if (!steps.length) return texts;
    if (carry?.giveUp) {
      push(unsentTextOf(steps), carry.giveUp);
      return texts;
    }
    if (carry && carry.refused > 0) {
      const refused: UnsentCause = { kind: 'refused', reason: carry.refusedReason };
      const split = withoutRefused(state, Math.min(carry.refused, steps.length));
      if (!split) {
        push(unsentTextOf(steps), refused);
        return texts;
      }
      push(unsentTextOf(split.lost), refused);
      push(unsentTextOf(split.kept), cause);
      return texts;
    }
    const inFlight = this.pending && !this.pendingOrphaned ? this.pendingSteps.length : 0;
    const uncertain = Math.min(carry ? carry.uncertain : this.uncertainCount + inFlight, steps.length);
    if (uncertain > 0) {
      let doc = confirmedDocOf(state);
      for (let i = 0; i < uncertain && doc; i++) doc = steps[i].apply(doc).doc;
      const before = texts.length;
      push(unsentTextOf(steps.slice(0, uncertain)), cause, { heldIf: doc ? { version: getVersion(state) + uncertain, digest: textDigest(doc) } : undefined });
      push(unsentTextOf(steps.slice(uncertain)), cause, { continues: texts.length > before });
      return texts;
    }
    push(unsentTextOf(steps), cause);
    return texts;
  }

  // Offers what an earlier page kept, each text with its own reason; a text whose
  // envelope the server took before its answer was lost is not offered again.
  private offerKeptText(reply: SessionReply) {
    const key = this.storageKey(reply.userId);
    const texts = keptTextOf(key);
    if (!texts.length) return;
    forgetKeptText(key);
    let serverDigest: string | null = null;
    const digestOfServer = () => {
      if (serverDigest === null) {
        try {
          serverDigest = textDigest(documentSchema.nodeFromJSON(reply.doc));
        } catch {
          serverDigest = '';
        }
      }
      return serverDigest;
    };
    let offeredLast = false;
    for (const t of texts) {
      if (t.heldIf && t.heldIf.version === reply.version && t.heldIf.digest === digestOfServer()) {
        offeredLast = false;
        continue;
      }
      const list = this.current.unsent;
      const last = list[list.length - 1];
      if (t.continues && offeredLast && last) this.set({ unsent: [...list.slice(0, -1), { ...last, text: last.text + t.text }] });
      else this.addUnsent(t.text, t.cause, false);
      offeredLast = true;
    }
  }

  // ---- the editor

  // The page builds its editor from `editorKey` and attaches it with that key;
  // only an editor built from the current document may send.
  attachEditor(editor: SessionEditor | null, key: string) {
    const carry = this.carry;
    if (carry && !carry.state && this.editor === carry.from && editor !== carry.from) this.snapshotCarry(carry);
    this.editor = editor;
    if (editor) this.lastEditor = editor;
    this.attachedKey = editor ? key : '';
    if (!editor || key !== this.current.editorKey) return;
    if (carry && carry.key === key) {
      this.carry = null;
      this.settleCarry(editor, carry);
    }
    const overflowed = this.heldOverflow;
    this.heldOverflow = false;
    if (overflowed) {
      // more came than were kept: the editor starts again from the server's copy
      this.heldRemote = [];
      queueMicrotask(() => this.resync());
    }
    for (const frame of this.heldRemote.splice(0)) this.onRemoteOps(frame);
    this.refreshStatus();
    queueMicrotask(() => this.flush());
  }

  private snapshotCarry(carry: Carry) {
    carry.state = carry.from.state;
    const stretches = trackerOf(carry.from)?.stretches() ?? [];
    // the envelope whose answer never came holds the first unconfirmed steps
    const lost = carry.uncertain > 0 && carry.uncertainWindow ? [{ ...carry.uncertainWindow, steps: carry.uncertain }] : [];
    carry.windows = [...lost, ...stretches];
  }

  private settleCarry(editor: SessionEditor, carry: Carry) {
    if (!carry.state) this.snapshotCarry(carry);
    const state = carry.state!;
    if (carry.giveUp) {
      this.addUnsent(unsentTextOf(unconfirmedSteps(state)), carry.giveUp);
      return;
    }
    // read against the old editor's schema: documents of two schemas never compare equal
    const plan = planCarry(state, carry.uncertain, carry.target, state.schema, carry.refused);
    if (plan.refusedText) this.addUnsent(plan.refusedText, { kind: 'refused', reason: carry.refusedReason });
    if (plan.kind === 'unsent') this.addUnsent(plan.text, carry.refused ? { kind: 'refused', reason: carry.refusedReason } : { kind: 'changed' });
    this.replayCarry(editor, plan, carry.windows ?? []);
  }

  // The current session's editor is still being built: no editor has taken this session's text.
  private awaitingEditor(): boolean {
    return !!this.reply && !this.editor && this.attachedKey !== this.current.editorKey;
  }

  private holdForEditor(frame: RemoteOps) {
    if (this.heldRemote.length >= maxHeldRemote) this.heldOverflow = true;
    else this.heldRemote.push(frame);
  }

  private usableEditor(): SessionEditor | null {
    const e = this.editor;
    if (!e || e.isDestroyed || this.attachedKey !== this.current.editorKey) return null;
    return e;
  }

  private replayCarry(editor: SessionEditor, plan: CarryPlan, windows: TypingWindow[]) {
    if (plan.kind !== 'carry') return;
    try {
      const tr = editor.state.tr;
      for (const json of plan.steps) tr.step(Step.fromJSON(editor.schema, json));
      tr.setMeta('addToHistory', false);
      const tracker = trackerOf(editor);
      const stretches = carriedStretches(windows, plan.steps.length);
      if (tracker && stretches.length) {
        tracker.carryIn(stretches);
        tr.setMeta(carriedKey, true);
      }
      editor.view.dispatch(tr);
      this.deps.webLog(`[sync] carried ${plan.steps.length} unconfirmed steps into the new session`);
    } catch {
      const text = unsentTextOf(plan.steps.map((s) => Step.fromJSON(editor.schema, s)));
      this.addUnsent(text, { kind: 'changed' });
    }
  }

  // Rebuilds the editor on the document the server last confirmed, leaving out the
  // first `refused` unconfirmed steps (all of them when null); what is left out is offered.
  private rebuildWithout(refused: number | null, reason: string, cause: UnsentCause) {
    const editor = this.usableEditor();
    const reply = this.reply;
    if (!editor || !reply) return;
    const confirmed = confirmedDocOf(editor.state);
    const steps = unconfirmedSteps(editor.state);
    if (!confirmed || !steps.length) return;
    const count = refused === null ? steps.length : Math.min(refused, steps.length);
    if (count === 0) return;
    const nonce = Math.max(this.now(), (this.current.resync?.nonce ?? 0) + 1);
    const key = `${reply.sessionId}:${nonce}`;
    const version = getVersion(editor.state);
    this.carry = {
      key, from: editor, state: null, windows: null, uncertainWindow: null, uncertain: 0,
      refused: count, refusedReason: reason, target: { version, doc: confirmed.toJSON() },
      giveUp: cause.kind === 'refused' ? null : cause,
    };
    this.set({ resync: { nonce, version, doc: confirmed.toJSON() }, editorKey: key });
  }

  dismissUnsent = (id?: number) => this.set({ unsent: id === undefined ? [] : this.current.unsent.filter((u) => u.id !== id) });

  // Puts a text that did not save back at the caret, recorded as restored, not as typed or pasted.
  putBack = (id: number): boolean => {
    const entry = this.current.unsent.find((u) => u.id === id);
    const editor = this.usableEditor();
    if (!entry || !editor || editor.isEditable === false) return false;
    if (!entry.text) return false;
    const tr = editor.state.tr.replaceSelection(sliceOfText(editor.state.schema, entry.text)).setMeta('provenanceSource', 'restore').scrollIntoView();
    editor.view.dispatch(tr);
    this.set({ unsent: this.current.unsent.filter((u) => u.id !== id) });
    return true;
  };

  // ---- frames

  private onFrame(text: string) {
    const decoded = decodeServerFrame(text);
    if ('error' in decoded) {
      // a server repeating one fault writes one line, not one a frame
      if (decoded.error !== this.lastUnreadable) this.deps.webLog(`[sync] a frame could not be read (${decoded.error}), ignored`);
      this.lastUnreadable = decoded.error;
      return;
    }
    const { frame } = decoded;
    const now = this.now();
    switch (frame.t) {
      case 'hello':
      case 'participants':
        this.set({ participants: frame.participants.slice(0, participantsLimit) });
        break;
      case 'hb_ack': {
        if (this.lastLogState !== '' && this.lastLogState !== 'synced') this.log('synced', 'hb_ack received again');
        this.lastLogState = 'synced';
        this.lastHeard = now;
        this.leaseDeadline = now + LEASE_MS;
        const skew = frame.expiresAt - (now + LEASE_MS);
        if (!this.skewLogged && Number.isFinite(skew) && Math.abs(skew) > 10000) {
          this.skewLogged = true;
          const secs = Math.round(skew / 1000);
          this.deps.webLog(`[sync] this machine's clock is ${secs > 0 ? '+' : ''}${secs}s from the server's`);
        }
        if (this.current.status === 'reconnecting') this.setStatus(this.settledStatus());
        break;
      }
      case 'ops_ack':
        this.onAck(frame, now);
        break;
      case 'ops_reject':
        this.onReject(frame, now);
        break;
      case 'remote_ops':
        if (this.carry) this.heldRemote.push(frame);
        else if (this.awaitingEditor()) this.holdForEditor(frame);
        else this.onRemoteOps(frame);
        break;
      case 'revoke':
        this.revoked = true;
        this.cancelBackoff();
        this.set({ status: 'locked', error: frame.reason });
        break;
      case 'holder':
        this.onHolder(frame);
        break;
      case 'takeover_result': {
        const cooldown = frame.cooldownUntil ?? null;
        this.set({
          takeoverResult: { outcome: frame.outcome, byName: frame.byName ?? null, cooldownUntil: cooldown, at: now },
          ...(cooldown !== null ? { cooldownUntil: cooldown } : {}),
        });
        break;
      }
      case 'holder_lost': {
        const { reason } = frame;
        const byName = frame.byName ?? null;
        this.holdsHere = false;
        if (reason === 'moved') this.movedAway = true;
        this.set({ holderLost: { reason, byName, at: now }, youHold: false });
        this.refreshUnsavedHere();
        // moved to another window of the same writer: the text stays and goes out from here once editing moves back
        if (reason !== 'moved') this.giveUpUnconfirmed({ kind: 'handed', byName });
        break;
      }
      case 'comments':
        this.set({ commentsNonce: this.current.commentsNonce + 1 });
        break;
      case 'document':
        this.overlay = {
          status: frame.status,
          reviewNote: frame.reviewNote,
          reviewNoteByName: frame.reviewNoteByName,
        };
        this.publishDocument();
        break;
      default:
        break;
    }
  }

  private onHolder(frame: ServerFrameOf<'holder'>) {
    const { holder, youHold } = frame;
    this.holdsHere = youHold;
    if (youHold) this.movedAway = false;
    this.set({ holder, youHold, holderHeard: true, cooldownUntil: frame.cooldownUntil ?? null });
    this.refreshUnsavedHere();
    if (youHold) {
      queueMicrotask(() => this.flush());
      return;
    }
    // somebody else has it now: what this page could not send leaves the editor and is offered
    const userId = this.reply?.userId;
    if (holder && !isFree(holder) && holder.userId !== userId) this.giveUpUnconfirmed({ kind: 'handed', byName: holder.name ?? null });
  }

  // Unconfirmed text this page can no longer send: out of the editor, into the bar.
  private giveUpUnconfirmed(cause: UnsentCause) {
    // an envelope still in flight keeps waiting for its answer: its steps are no longer in the editor
    if (this.pending) this.pendingOrphaned = true;
    this.rebuildWithout(null, '', cause);
    this.refreshStatus();
  }

  // An answer belongs to the envelope in flight on this socket; with none in flight it answers nothing.
  private answers(frame: ServerFrameOf<'ops_ack' | 'ops_reject'>): boolean {
    if (!this.pending) {
      this.deps.webLog(`[sync] an answer (${frame.t}) came with no envelope in flight, ignored`);
      return false;
    }
    if (frame.seq !== undefined && frame.seq !== this.pendingSeq) {
      this.deps.webLog(`[sync] an answer for envelope ${frame.seq} came while ${this.pendingSeq} is in flight, ignored`);
      return false;
    }
    return true;
  }

  private onAck(frame: ServerFrameOf<'ops_ack'>, now: number) {
    if (!this.answers(frame)) return;
    this.lastHeard = now;
    this.pending = false;
    this.staleRejects = 0;
    const editor = this.usableEditor();
    // cleared before anything is dispatched: a change dispatched here may send the next envelope
    const confirmed = this.pendingSteps;
    this.pendingSteps = [];
    this.pendingWindow = null;
    if (this.pendingOrphaned) {
      // saved after all: the editor that no longer holds them takes them as the server's
      this.pendingOrphaned = false;
      const saved: RemoteOps = { t: 'remote_ops', steps: confirmed.map((st) => st.toJSON()), authorId: `${this.clientID}:saved` };
      if (this.carry) this.heldRemote.push(saved);
      else this.onRemoteOps(saved);
    } else if (editor && confirmed.length) {
      const tr = receiveTransaction(editor.state, confirmed, confirmed.map(() => this.clientID), { mapSelectionBackward: true });
      editor.view.dispatch(tr);
    }
    // What was typed meanwhile goes out now, its signature asked for before anything
    // redraws for this answer; the handler's own work is all done by here.
    this.flush();
    // confirming never lifts a lock: only a new session does
    this.refreshStatus();
  }

  private onReject(frame: ServerFrameOf<'ops_reject'>, now: number) {
    if (!this.answers(frame)) return;
    const { reason } = frame;
    const orphaned = this.pendingOrphaned;
    const refused = orphaned ? 0 : this.pendingSteps.length;
    const window = this.pendingWindow;
    this.pendingOrphaned = false;
    this.pending = false;
    this.pendingSteps = [];
    this.pendingWindow = null;
    this.set({ lastReject: { reason, at: now } });
    if (reason === 'stale_version') {
      // The steps stay in the editor and go out again once the remote steps have come in,
      // with the typing record they were sent with.
      if (window && !orphaned) trackerOf(this.usableEditor())?.restore(window);
      this.staleRejects++;
      this.refreshStatus();
      if (this.staleRejects >= staleRetryLimit) {
        this.staleRejects = 0;
        this.resync();
      } else {
        setTimeout(() => this.flush(), 0);
      }
      return;
    }
    // Refused steps are never sent again: they leave the editor at once, and what was
    // typed after them stays and goes out on its own.
    this.rebuildWithout(refused, reason, { kind: 'refused', reason });
    this.refreshStatus();
  }

  private onRemoteOps(frame: RemoteOps) {
    const editor = this.usableEditor();
    if (!editor) return;
    const entries = frame.steps;
    if (!entries.length) return;
    let steps: Step[];
    let tr: Transaction;
    try {
      steps = readSteps(editor.schema, entries);
      const author = frame.authorId;
      tr = checkedTransaction(receiveTransaction(editor.state, steps, steps.map(() => author), { mapSelectionBackward: true }));
    } catch (e) {
      // all or nothing: a batch that cannot be read or applied is not applied in part
      this.deps.webLog(`[sync] remote steps could not be applied (${e instanceof Error ? e.message : String(e)}), resyncing`);
      // with an envelope in flight a snapshot could not tell whether it holds it: a new session can
      if (this.pending) this.dropSocket();
      else this.resync();
      return;
    }
    editor.view.dispatch(tr);
  }

  // After a change made outside the socket (a restore), the editor starts again from the server's copy.
  refreshFromSnapshot() {
    if (this.reply && !this.disposed) this.resync();
  }

  // Fetches the document afresh. Nothing is sent meanwhile; a snapshot that fails or
  // comes back cut off counts as a lost connection, never as saved.
  private resync() {
    const generation = ++this.resyncGeneration;
    const replyAtStart = this.reply;
    this.resyncing = true;
    this.refreshStatus();
    const failed = (why: string) => {
      if (generation !== this.resyncGeneration || this.disposed) return;
      this.resyncing = false;
      this.deps.webLog(`[sync] the snapshot could not be used (${why}), reconnecting`);
      this.dropSocket();
      if (this.current.status !== 'locked') this.setStatus('reconnecting');
    };
    this.deps
      .apiRequest(`/docs/${encodeURIComponent(this.docId)}/snapshot`)
      .then((answer: unknown) => {
        if (generation !== this.resyncGeneration || this.disposed || replyAtStart !== this.reply || !this.reply) return;
        const editor = this.usableEditor();
        const snap = readSnapshot(answer, editor?.schema ?? null);
        if (!snap) return failed('incomplete answer');
        this.resyncing = false;
        const nonce = Math.max(this.now(), (this.current.resync?.nonce ?? 0) + 1);
        const key = `${this.reply.sessionId}:${nonce}`;
        this.carry = editor
          ? { key, from: editor, state: null, windows: null, uncertainWindow: null, uncertain: 0, refused: 0, refusedReason: '', target: snap }
          : null;
        this.set({ resync: { nonce, version: snap.version, doc: snap.doc }, editorKey: key });
      })
      .catch((e: unknown) => {
        if (generation !== this.resyncGeneration || this.disposed) return;
        if (signInOver(e)) {
          this.resyncing = false;
          return this.signInEnded();
        }
        failed(e instanceof Error ? e.message : String(e));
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
      // The answer may still come, but it could no longer be told from a later one's:
      // the socket ends here and the reconnect's carry-over keeps the text.
      this.log('degraded', `no answer to an operation for ${Math.round((now - this.pendingSentAt) / 1000)}s, reconnecting`);
      this.dropSocket();
    }
    if (this.socketOpen) {
      this.send({ t: 'hb', seq: this.counter.seq });
      while (this.integrity.length) this.send({ t: 'integrity', events: this.integrity.splice(0, integrityPerFrame) });
      trackerOf(this.usableEditor())?.flush();
    }
    const socket = this.socketOpen ? 'open' : 'closed';
    if (now > this.leaseDeadline) {
      this.log('locked', `lease elapsed: no hb_ack for ${Math.round((now - this.lastHeard) / 1000)}s, socket ${socket}`);
      this.setStatus('locked');
      // the server has let this session go: a new one is opened on the back-off
      if (this.socketOpen) this.dropSocket();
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
    if (this.now() > this.leaseDeadline && !this.revoked && !this.current.signInExpired) this.open();
  };

  // ---- sending

  // `next`: the editor's state about to be shown, when a change is sent before the editor has drawn it
  flush = (next?: EditorState) => {
    const editor = this.usableEditor();
    const reply = this.reply;
    if (!this.transport || !this.socketOpen || !editor || !reply || this.pending || this.resyncing || this.carry) return;
    // only a session that holds the document sends; until its own holder frame says so the text waits here
    if (!this.holdsHere || this.current.status === 'locked') return;
    const sendable = sendableSteps(next ?? editor.state);
    if (!sendable || !sendable.steps.length) return;
    const all = sendable.steps as Step[];
    const tracker = trackerOf(editor);
    // one source per envelope: the first stretch goes out alone, cut at the envelope limit
    const count = Math.min(maxStepsPerEnvelope, tracker ? tracker.firstStretch(all.length) : all.length);
    const steps = all.slice(0, count);
    // a stretch cut in parts takes its share of the typing record with it
    const window = tracker ? tracker.take(steps.length) : null;
    const { envelope, move } = this.envelopeOf(steps, window, sendable.version, ++this.counter.seq);
    this.pending = true;
    this.pendingSteps = steps;
    this.pendingSentAt = this.now();
    this.pendingWindow = window;
    const transport = this.transport;
    this.pendingSeq = envelope.seq;
    // the signature is asked for first: the status and its listeners come after
    void (async () => {
      if (move) {
        envelope.meta.moveSrc = { from: move.from, to: move.to, atVersion: move.atVersion, contentHash: await this.deps.sha256Hex(move.text) };
      }
      const signed = await signEnvelope(envelope, reply.sessionId, this.deps);
      // the socket may have gone meanwhile; a new session resends what stays unconfirmed
      if (transport === this.transport && this.socketOpen) await transport.send({ t: 'ops', env: signed });
    })();
    this.setStatus('pending');
  };

  // The envelope of `steps`, unsigned, with the meta of their typing record.
  private envelopeOf(steps: readonly Step[], window: Readonly<TypingWindow> | null, version: number, seq: number) {
    const { meta, move } = metaFromWindow(window, charDeltaOf(steps), this.monotonic);
    const envelope: Envelope = { docId: this.docId, v: version, seq, steps: steps.map((s) => s.toJSON()), meta };
    return { envelope, move };
  }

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
