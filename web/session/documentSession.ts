import { getVersion } from '@tiptap/pm/collab';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import type { IntegrityFlag, KeyEvent, ServerFrame, ServerFrameOf } from '@/contract';
import { trackerOf } from '@/editor/provenance';
import { carryOf, frozen, readSnapshot, settlementOf } from './carry';
import type { Carry, CarryOptions, RebuildTarget } from './carry';
import { confirmedDocOf, heldOf, unconfirmedSteps } from './carryOver';
import { SideChannels } from './channels';
import { Connection, openFailureText, signInOver } from './connection';
import { withFields } from './documentFields';
import { applyRemote, confirmSteps, putBackText, replayInto } from './editorSteps';
import { nextEnvelope, signEnvelope } from './envelope';
import { holderStep, takeoverResultView } from './holder';
import type { Holding } from './holder';
import { Outbox, overdueMs } from './inFlight';
import type { Uncertain } from './inFlight';
import { forgetKeptText, keepText, keptTextOf } from './keptText';
import { initialView } from './types';
import type { SessionDeps, SessionEditor, SessionReply, SessionStatus, SessionView, UnsentCause } from './types';
import { unconfirmedTexts, withKept, withUnsent } from './unsent';

export type { HolderLost, SessionDeps, SessionEditor, SessionReply, SessionStatus, SessionView, TakeoverResult, UnsentCause, UnsentText } from './types';
export { sendOnChange } from './editorSteps';

// Refusals for a stale version in a row before the document is fetched afresh.
const staleRetryLimit = 3;
const participantsLimit = 500;

type RemoteOps = ServerFrameOf<'remote_ops'>;
// remote changes kept for an editor that is still being built
const maxHeldRemote = 10_000;

// One document's live session, and the store the page renders from. It decides what
// goes out and what comes in; the socket, the envelope in flight, carrying text over to
// a new editor and the texts that did not save are each a module of their own.
export class DocumentSession {
  private current: SessionView = initialView();
  private listeners = new Set<() => void>();
  private reply: SessionReply | null = null;
  private overlay: Record<string, unknown> | null = null;
  private editor: SessionEditor | null = null;
  private attachedKey = '';
  private readonly connection: Connection;
  private readonly outbox = new Outbox();
  private readonly channels: SideChannels;
  private holding: Holding = { holdsHere: false, movedAway: false };
  private staleRejects = 0;
  private resyncing = false;
  private resyncGeneration = 0;
  private unsentIds = 0;
  private carry: Carry | null = null;
  // other authors' steps that arrive while the editor is being rebuilt
  private heldRemote: RemoteOps[] = [];
  // held while the current session's first editor has not taken its text, more than can be kept
  private heldOverflow = false;
  private disposed = false;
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
    this.connection = new Connection(() => this.docId, deps, this.now, this.counter, {
      // a re-open is part of reconnecting: the wait for the overlay does not start again
      opening: () => {
        if (this.current.status !== 'reconnecting') this.setStatus('connecting');
      },
      reply: (reply) => this.onReply(reply),
      openFailed: (e) => this.onOpenFailed(e),
      socketOpened: () => this.onSocketOpened(),
      frame: (frame, now) => this.onFrame(frame, now),
      socketClosed: () => this.onSocketClosed(),
      tick: () => this.tick(),
      mayReopen: () => !this.current.signInExpired,
    });
    this.channels = new SideChannels(this.connection, this.now);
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

  private unconfirmedHere(): boolean {
    const editor = this.usableEditor();
    return !!this.outbox.inFlight || !!this.carry || (!!editor && unconfirmedSteps(editor.state).length > 0);
  }

  // "Saved" only once every step the editor holds is confirmed.
  private settledStatus(): SessionStatus {
    return this.resyncing || this.unconfirmedHere() ? 'pending' : 'synced';
  }

  // The status once something settled, while the socket is up and nothing locks the page.
  private refreshStatus() {
    this.refreshUnsavedHere();
    if (this.current.status === 'locked' || !this.connection.isOpen) return;
    this.setStatus(this.settledStatus());
  }

  private refreshUnsavedHere() {
    const unsaved = this.holding.movedAway && !this.current.youHold && this.unconfirmedHere();
    if (unsaved !== this.current.unsavedHere) this.set({ unsavedHere: unsaved });
  }

  private nextUnsentId = () => ++this.unsentIds;

  private addUnsent(text: string, cause: UnsentCause) {
    const unsent = withUnsent(this.current.unsent, text, cause, this.now(), this.nextUnsentId);
    if (unsent !== this.current.unsent) this.set({ unsent });
  }

  // ---- lifecycle

  start() {
    this.connection.open();
  }

  setDocId(docId: string) {
    if (docId === this.docId) return;
    this.docId = docId;
    this.connection.open();
  }

  dispose() {
    if (this.disposed) return;
    this.keepOnLeave();
    this.disposed = true;
    this.connection.dispose();
    this.listeners.clear();
  }

  retry = () => this.connection.retry();
  onFocus = () => this.connection.onFocus();

  private onReply(reply: SessionReply) {
    const editor = this.usableEditor();
    const uncertain = this.outbox.takeUncertain();
    this.staleRejects = 0;
    this.resyncing = false;
    this.holding = { ...this.holding, holdsHere: false };
    this.reply = reply;
    this.overlay = null;
    // a snapshot from before this reply is older than it: never rebuild from it
    this.resyncGeneration++;
    const target = { version: reply.version, doc: reply.doc };
    const kept = editor && !this.carry ? this.keepEditor(editor, uncertain, target) : false;
    let { editorKey, resync } = this.current;
    if (!kept) {
      editorKey = `${reply.sessionId}:0`;
      resync = null;
      const from = this.carry?.from ?? editor;
      this.carry = from ? carryOf(editorKey, from, target, { uncertain }) : null;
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
  }

  // A new session whose document is the one the editor already stands on keeps the
  // editor (its focus, caret and undo history); an envelope the server took without
  // answering is confirmed in place.
  private keepEditor(editor: SessionEditor, uncertain: Uncertain, target: RebuildTarget): boolean {
    let next: PMNode;
    try {
      next = editor.schema.nodeFromJSON(target.doc);
    } catch {
      return false;
    }
    const held = heldOf(editor.state, next, target.version, uncertain.count);
    if (held === null) return false;
    const steps = unconfirmedSteps(editor.state);
    // the lost envelope never arrived: its steps go out again with their own typing record
    if (held === 0 && uncertain.count > 0 && uncertain.window) trackerOf(editor)?.restore(uncertain.window);
    if (held > 0) confirmSteps(editor, steps.slice(0, held), this.clientID);
    this.deps.webLog(`[sync] carried ${steps.length - held} unconfirmed steps into the new session`);
    return true;
  }

  private onOpenFailed(e: unknown) {
    // the first open has nothing to show; a failed re-open goes on reconnecting, the editor keeps its text
    this.set({ error: openFailureText(e), status: this.reply && !signInOver(e) ? 'reconnecting' : 'locked' });
    if (signInOver(e)) this.signInEnded();
  }

  private onSocketOpened() {
    this.set({ socketOpen: true });
    if (!this.connection.revoked) this.setStatus(this.settledStatus());
    queueMicrotask(() => this.flush());
  }

  private onSocketClosed() {
    this.holding = { ...this.holding, holdsHere: false };
    this.outbox.socketLost();
    this.set({ socketOpen: false });
    if (this.current.status !== 'locked') this.setStatus('reconnecting');
  }

  // ---- sign-in and leaving

  private storageKey(userId: string) {
    return { storage: this.deps.storage ?? null, userId, docId: this.docId };
  }

  // The sign-in is over: what is not confirmed waits in the page's storage, for this
  // user and document only, until the document opens again.
  private signInEnded() {
    if (this.current.signInExpired) return;
    this.keepAway({ kind: 'signin' });
    this.connection.cancelBackoff();
    this.set({ signInExpired: true, status: 'locked', error: openFailureText(Object.assign(new Error('API 401'), { status: 401 })) });
  }

  // The page goes (the writer left the document or closed the window): what is not
  // confirmed waits in the page's storage, as after an ended sign-in.
  keepOnLeave = () => {
    if (!this.disposed) this.keepAway(this.holding.movedAway ? { kind: 'moved' } : { kind: 'left' });
  };

  private keepAway(cause: UnsentCause) {
    const userId = this.reply?.userId;
    if (!userId || this.keptAway) return;
    const carry = this.carry;
    const editor = carry?.from ?? this.usableEditor() ?? this.lastEditor;
    const texts = unconfirmedTexts(this.current.unsent, carry, editor, this.outbox.uncertain.count, cause);
    if (!texts.length) return;
    this.keptAway = true;
    keepText(this.storageKey(userId), texts);
  }

  private offerKeptText(reply: SessionReply) {
    const key = this.storageKey(reply.userId);
    const texts = keptTextOf(key);
    if (!texts.length) return;
    forgetKeptText(key);
    const unsent = withKept(this.current.unsent, texts, reply, this.now(), this.nextUnsentId);
    if (unsent !== this.current.unsent) this.set({ unsent });
  }

  // ---- the editor

  // The page builds its editor from `editorKey` and attaches it with that key;
  // only an editor built from the current document may send.
  attachEditor(editor: SessionEditor | null, key: string) {
    let carry = this.carry;
    if (carry && !carry.state && this.editor === carry.from && editor !== carry.from) carry = this.carry = frozen(carry);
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

  private settleCarry(editor: SessionEditor, carry: Carry) {
    const { unsent, replay } = settlementOf(carry);
    for (const u of unsent) this.addUnsent(u.text, u.cause);
    if (!replay) return;
    const lost = replayInto(editor, replay.steps, replay.stretches);
    if (lost === null) this.deps.webLog(`[sync] carried ${replay.steps.length} unconfirmed steps into the new session`);
    else this.addUnsent(lost, { kind: 'changed' });
  }

  // The current session's editor is still being built: no editor has taken this session's text.
  private awaitingEditor(): boolean {
    return !!this.reply && !this.editor && this.attachedKey !== this.current.editorKey;
  }

  private usableEditor(): SessionEditor | null {
    const e = this.editor;
    if (!e || e.isDestroyed || this.attachedKey !== this.current.editorKey) return null;
    return e;
  }

  // The page builds a new editor on `target`; what `from` leaves unconfirmed is carried into it.
  private rebuildOn(reply: SessionReply, from: SessionEditor | null, target: RebuildTarget, options?: CarryOptions) {
    const nonce = Math.max(this.now(), (this.current.resync?.nonce ?? 0) + 1);
    const key = `${reply.sessionId}:${nonce}`;
    this.carry = from ? carryOf(key, from, target, options) : null;
    this.set({ resync: { nonce, version: target.version, doc: target.doc }, editorKey: key });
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
    const target = { version: getVersion(editor.state), doc: confirmed.toJSON() };
    this.rebuildOn(reply, editor, target, { refused: { count, reason }, giveUp: cause.kind === 'refused' ? null : cause });
  }

  // Unconfirmed text this page can no longer send: out of the editor, into the bar.
  private giveUpUnconfirmed(cause: UnsentCause) {
    // an envelope still in flight keeps waiting for its answer: its steps are no longer in the editor
    this.outbox.orphan();
    this.rebuildWithout(null, '', cause);
    this.refreshStatus();
  }

  dismissUnsent = (id?: number) => this.set({ unsent: id === undefined ? [] : this.current.unsent.filter((u) => u.id !== id) });

  // Puts a text that did not save back at the caret.
  putBack = (id: number): boolean => {
    const entry = this.current.unsent.find((u) => u.id === id);
    const editor = this.usableEditor();
    if (!entry || !editor || editor.isEditable === false || !entry.text) return false;
    putBackText(editor, entry.text);
    this.set({ unsent: this.current.unsent.filter((u) => u.id !== id) });
    return true;
  };

  // ---- frames

  private onFrame(frame: ServerFrame, now: number) {
    switch (frame.t) {
      case 'hello':
      case 'participants':
        this.set({ participants: frame.participants.slice(0, participantsLimit) });
        break;
      case 'hb_ack':
        if (this.current.status === 'reconnecting') this.setStatus(this.settledStatus());
        break;
      case 'ops_ack':
        this.onAck(frame, now);
        break;
      case 'ops_reject':
        this.onReject(frame, now);
        break;
      case 'remote_ops':
        if (this.carry) this.heldRemote.push(frame);
        else if (!this.awaitingEditor()) this.onRemoteOps(frame);
        else if (this.heldRemote.length >= maxHeldRemote) this.heldOverflow = true;
        else this.heldRemote.push(frame);
        break;
      case 'revoke':
        this.connection.revoke();
        this.set({ status: 'locked', error: frame.reason });
        break;
      case 'holder':
      case 'holder_lost': {
        const step = holderStep(frame, this.holding, this.reply?.userId, now);
        this.holding = step.holding;
        this.set(step.view);
        this.refreshUnsavedHere();
        if (step.send) queueMicrotask(() => this.flush());
        if (step.giveUp) this.giveUpUnconfirmed(step.giveUp);
        break;
      }
      case 'takeover_result':
        this.set(takeoverResultView(frame, now));
        break;
      case 'comments':
        this.set({ commentsNonce: this.current.commentsNonce + 1 });
        break;
      case 'document':
        this.overlay = { status: frame.status, reviewNote: frame.reviewNote, reviewNoteByName: frame.reviewNoteByName };
        this.publishDocument();
        break;
    }
  }

  private onAck(frame: ServerFrameOf<'ops_ack'>, now: number) {
    const answered = this.outbox.answer(frame);
    if (typeof answered === 'string') return this.deps.webLog(`[sync] ${answered}`);
    this.connection.heardAt(now);
    this.staleRejects = 0;
    const editor = this.usableEditor();
    if (answered.orphaned) {
      // saved after all: the editor that no longer holds them takes them as the server's
      const saved: RemoteOps = { t: 'remote_ops', steps: answered.steps.map((st) => st.toJSON()), authorId: `${this.clientID}:saved` };
      if (this.carry) this.heldRemote.push(saved);
      else this.onRemoteOps(saved);
    } else if (editor && answered.steps.length) {
      confirmSteps(editor, answered.steps, this.clientID);
    }
    // What was typed meanwhile goes out now, its signature asked for before anything
    // redraws for this answer; the handler's own work is all done by here.
    this.flush();
    // confirming never lifts a lock: only a new session does
    this.refreshStatus();
  }

  private onReject(frame: ServerFrameOf<'ops_reject'>, now: number) {
    const answered = this.outbox.answer(frame);
    if (typeof answered === 'string') return this.deps.webLog(`[sync] ${answered}`);
    const { reason } = frame;
    this.set({ lastReject: { reason, at: now } });
    if (reason === 'stale_version') {
      // The steps stay in the editor and go out again once the remote steps have come in,
      // with the typing record they were sent with.
      if (answered.window && !answered.orphaned) trackerOf(this.usableEditor())?.restore(answered.window);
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
    this.rebuildWithout(answered.orphaned ? 0 : answered.steps.length, reason, { kind: 'refused', reason });
    this.refreshStatus();
  }

  private onRemoteOps(frame: RemoteOps) {
    const editor = this.usableEditor();
    if (!editor) return;
    const failed = applyRemote(editor, frame);
    if (failed === null) return;
    this.deps.webLog(`[sync] remote steps could not be applied (${failed}), resyncing`);
    // with an envelope in flight a snapshot could not tell whether it holds it: a new session can
    if (this.outbox.inFlight) this.connection.drop();
    else this.resync();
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
    const stale = () => generation !== this.resyncGeneration || this.disposed;
    this.resyncing = true;
    this.refreshStatus();
    const failed = (why: string) => {
      this.resyncing = false;
      this.deps.webLog(`[sync] the snapshot could not be used (${why}), reconnecting`);
      this.connection.drop();
      if (this.current.status !== 'locked') this.setStatus('reconnecting');
    };
    this.deps
      .apiRequest(`/docs/${encodeURIComponent(this.docId)}/snapshot`)
      .then((answer: unknown) => {
        const reply = this.reply;
        if (stale() || replyAtStart !== reply || !reply) return;
        const editor = this.usableEditor();
        const snap = readSnapshot(answer, editor?.schema ?? null);
        if (!snap) return failed('incomplete answer');
        this.resyncing = false;
        this.rebuildOn(reply, editor, snap);
      })
      .catch((e: unknown) => {
        if (stale()) return;
        if (!signInOver(e)) return failed(e instanceof Error ? e.message : String(e));
        this.resyncing = false;
        this.signInEnded();
      });
  }

  private publishDocument() {
    if (this.reply) this.set({ session: { ...this.reply, document: withFields(this.reply.document, this.overlay) } });
  }

  patchDocument = (fields: Record<string, unknown>) => {
    this.overlay = { ...(this.overlay ?? {}), ...fields };
    this.publishDocument();
  };

  // ---- the tick

  private tick() {
    const now = this.now();
    const overdue = overdueMs(this.outbox.inFlight, now);
    if (overdue !== null) {
      // The answer may still come, but it could no longer be told from a later one's:
      // the socket ends here and the reconnect's carry-over keeps the text.
      this.connection.logState('degraded', `no answer to an operation for ${Math.round(overdue / 1000)}s, reconnecting`);
      this.connection.drop();
    }
    if (this.connection.isOpen) {
      this.connection.heartbeat();
      this.channels.sendIntegrity();
      trackerOf(this.usableEditor())?.flush();
    }
    const lease = this.connection.lease(now);
    if (lease === 'passed') {
      this.setStatus('locked');
      // the server has let this session go: a new one is opened on the back-off
      if (this.connection.isOpen) this.connection.drop();
    } else if (lease === 'late' && this.current.status !== 'locked') {
      this.setStatus('reconnecting');
    }
  }

  // ---- sending

  // `next`: the editor's state about to be shown, when a change is sent before the editor has drawn it
  flush = (next?: EditorState) => {
    const editor = this.usableEditor();
    const reply = this.reply;
    if (!this.connection.isOpen || !editor || !reply || this.outbox.inFlight || this.resyncing || this.carry) return;
    // only a session that holds the document sends; until its own holder frame says so the text waits here
    if (!this.holding.holdsHere || this.current.status === 'locked') return;
    const out = nextEnvelope(next ?? editor.state, trackerOf(editor), this.docId, () => ++this.counter.seq, this.monotonic);
    if (!out) return;
    const { envelope, move } = out;
    this.outbox.send(out.steps, envelope.seq, this.now(), out.window);
    // the socket may go meanwhile; a new session resends what stays unconfirmed
    const send = this.connection.pinned();
    // the signature is asked for first: the status and its listeners come after
    void (async () => {
      if (move) {
        envelope.meta.moveSrc = { from: move.from, to: move.to, atVersion: move.atVersion, contentHash: await this.deps.sha256Hex(move.text) };
      }
      const signed = await signEnvelope(envelope, reply.sessionId, this.deps);
      await send({ t: 'ops', env: signed });
    })();
    this.setStatus('pending');
  };

  reportIntegrity = (flag: IntegrityFlag) => this.channels.reportIntegrity(flag);
  sendKeyStream = (events: KeyEvent[]) => this.channels.sendKeyStream(events);
  sendAwareness = (anchor: number, head: number) => this.channels.sendAwareness(anchor, head);

  // ---- holding

  release = () => this.connection.send({ t: 'release' });
  claimEdit = () => this.connection.send({ t: 'claim' });
  requestEdit = () => this.connection.send({ t: 'takeover_request' });
  respondToRequest = (accept: boolean) => this.connection.send({ t: 'takeover_respond', accept });
  forceEdit = () => this.connection.send({ t: 'takeover_force' });
  clearTakeoverResult = () => this.set({ takeoverResult: null });
}
