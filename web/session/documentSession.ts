// One document's live session: what goes out, what comes in, and the view the page renders.
import type { EditorState } from '@tiptap/pm/state';
import type { IntegrityFlag, KeyEvent, ServerFrame, ServerFrameOf } from '@/contract';
import { trackerOf } from '@/editor/provenance';
import { readSnapshot } from './carry';
import { unconfirmedSteps } from './carryOver';
import { SideChannels } from './channels';
import { Connection, openFailureText, signInOver } from './connection';
import { withFields } from './documentFields';
import { EditorSlot } from './editorSlot';
import { applyRemote, confirmSteps } from './editorSteps';
import { nextEnvelope, sendSigned } from './envelope';
import { holderStep, takeoverResultView } from './holder';
import type { Holding } from './holder';
import { Outbox, overdueMs } from './inFlight';
import { ViewStore } from './store';
import { initialView } from './types';
import type { SessionDeps, SessionEditor, SessionReply, SessionStatus, SessionView, UnsentCause } from './types';
import { unconfirmedTexts, UnsentTexts } from './unsent';

export type { HolderLost, SessionDeps, SessionEditor, SessionReply, SessionStatus, SessionView, TakeoverResult, UnsentCause, UnsentText } from './types';
export { sendOnChange } from './editorSteps';

// Refusals for a stale version in a row before the document is fetched afresh.
const staleRetryLimit = 3;
const participantsLimit = 500;

type RemoteOps = ServerFrameOf<'remote_ops'>;

// It decides what goes out and what comes in; the socket, the envelope in flight, the
// editor across rebuilds, the unsent texts and the side channels are modules of their own.
export class DocumentSession extends ViewStore<SessionView> {
  private reply: SessionReply | null = null;
  private overlay: Record<string, unknown> | null = null;
  private readonly connection: Connection;
  private readonly outbox = new Outbox();
  private readonly slot: EditorSlot;
  private readonly unsent: UnsentTexts;
  private readonly channels: SideChannels;
  private holding: Holding = { holdsHere: false, movedAway: false };
  private staleRejects = 0;
  private resyncing = false;
  private resyncGeneration = 0;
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
    super(initialView());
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
    this.unsent = new UnsentTexts({ get: () => this.current.unsent, set: (unsent) => this.set({ unsent }) }, deps.storage ?? null, this.now);
    this.slot = new EditorSlot({
      view: () => this.current,
      set: (patch) => this.set(patch),
      unsent: (text, cause) => this.unsent.add(text, cause),
      log: (line) => deps.webLog(line),
      now: this.now,
    });
    this.channels = new SideChannels(this.connection, this.now);
  }

  private setStatus(status: SessionStatus) {
    if (this.current.status !== status) this.set({ status });
  }

  private unconfirmedHere(): boolean {
    const editor = this.slot.usable();
    return !!this.outbox.inFlight || !!this.slot.carry || (!!editor && unconfirmedSteps(editor.state).length > 0);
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
    this.unsubscribeAll();
  }

  retry = () => this.connection.retry();
  onFocus = () => this.connection.onFocus();

  private onReply(reply: SessionReply) {
    const uncertain = this.outbox.takeUncertain();
    this.staleRejects = 0;
    this.resyncing = false;
    this.holding = { ...this.holding, holdsHere: false };
    this.reply = reply;
    this.overlay = null;
    // a snapshot from before this reply is older than it: never rebuild from it
    this.resyncGeneration++;
    const { resync, editorKey } = this.slot.newSession(reply.sessionId, { version: reply.version, doc: reply.doc }, uncertain, this.clientID);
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
    this.unsent.offerKept(reply, this.docId);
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
    this.unsent.keep(this.reply?.userId, this.docId, (bar) =>
      unconfirmedTexts(bar, this.slot.carry, this.slot.textHolder(), this.outbox.uncertain.count, cause),
    );
  }

  // ---- the editor

  // The page builds its editor from `editorKey` and attaches it with that key;
  // only an editor built from the current document may send.
  attachEditor(editor: SessionEditor | null, key: string) {
    const held = this.slot.attach(editor, key);
    if (!held) return;
    if (held.overflowed) queueMicrotask(() => this.resync());
    for (const frame of held.frames) this.onRemoteOps(frame);
    this.refreshStatus();
    queueMicrotask(() => this.flush());
  }

  // Unconfirmed text this page can no longer send: out of the editor, into the bar.
  private giveUpUnconfirmed(cause: UnsentCause) {
    // an envelope still in flight keeps waiting for its answer: its steps are no longer in the editor
    this.outbox.orphan();
    if (this.reply) this.slot.rebuildWithout(this.reply.sessionId, null, '', cause);
    this.refreshStatus();
  }

  dismissUnsent = (id?: number) => this.unsent.dismiss(id);

  // Puts a text that did not save back at the caret, recorded as restored, not as typed or pasted.
  putBack = (id: number): boolean => this.unsent.putBack(id, this.slot.usable());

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
        // the current session's editor is still being built: it takes them once it is
        if (!this.slot.hold(frame, !!this.reply && this.slot.awaiting())) this.onRemoteOps(frame);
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
    const editor = this.slot.usable();
    if (answered.orphaned) {
      // saved after all: the editor that no longer holds them takes them as the server's
      const saved: RemoteOps = { t: 'remote_ops', steps: answered.steps.map((st) => st.toJSON()), authorId: `${this.clientID}:saved` };
      if (!this.slot.hold(saved, false)) this.onRemoteOps(saved);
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
      if (answered.window && !answered.orphaned) trackerOf(this.slot.usable())?.restore(answered.window);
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
    if (this.reply) this.slot.rebuildWithout(this.reply.sessionId, answered.orphaned ? 0 : answered.steps.length, reason, { kind: 'refused', reason });
    this.refreshStatus();
  }

  private onRemoteOps(frame: RemoteOps) {
    const editor = this.slot.usable();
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
        const editor = this.slot.usable();
        const snap = readSnapshot(answer, editor?.schema ?? null);
        if (!snap) return failed('incomplete answer');
        this.resyncing = false;
        this.slot.rebuildOn(reply.sessionId, editor, snap);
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
      trackerOf(this.slot.usable())?.flush();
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
    const editor = this.slot.usable();
    const reply = this.reply;
    if (!this.connection.isOpen || !editor || !reply || this.outbox.inFlight || this.resyncing || this.slot.carry) return;
    // only a session that holds the document sends; until its own holder frame says so the text waits here
    if (!this.holding.holdsHere || this.current.status === 'locked') return;
    const out = nextEnvelope(next ?? editor.state, trackerOf(editor), this.docId, () => ++this.counter.seq, this.monotonic);
    if (!out) return;
    const { envelope, move } = out;
    this.outbox.send(out.steps, envelope.seq, this.now(), out.window);
    // the socket may go meanwhile; a new session resends what stays unconfirmed
    const send = this.connection.pinned();
    // the signature is asked for first: the status and its listeners come after
    void sendSigned(envelope, move, reply.sessionId, this.deps, send);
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
