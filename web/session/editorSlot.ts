// The editor across rebuilds: which one is attached, what the one it replaces carries
// over, and other authors' steps that wait for it.
import { getVersion } from '@tiptap/pm/collab';
import type { ServerFrameOf } from '@/contract';
import { carryOf, frozen, settlementOf } from './carry';
import type { Carry, CarryOptions, RebuildTarget } from './carry';
import { confirmedDocOf, unconfirmedSteps } from './carryOver';
import { keepInPlace, replayInto } from './editorSteps';
import type { Uncertain } from './inFlight';
import type { KeptCause } from './keptText';
import type { SessionEditor, SessionView } from './types';

type RemoteOps = ServerFrameOf<'remote_ops'>;
// remote changes kept for an editor that is still being built
const maxHeldRemote = 10_000;

// What the slot needs of its session: the view's editor key and snapshot, the bar, the log.
export interface SlotHost {
  view: () => SessionView;
  set: (patch: Pick<SessionView, 'resync' | 'editorKey'>) => void;
  unsent: (text: string, cause: KeptCause) => void;
  log: (line: string) => void;
  now: () => number;
}

// The editor the session works with across rebuilds: the one attached and the document it
// was built from, what the one it replaces leaves unconfirmed, and other authors' steps
// that wait for it. The page builds its editor from the view's `editorKey` and `resync`.
export class EditorSlot {
  private editor: SessionEditor | null = null;
  private attachedKey = '';
  // the last editor attached, read once more when the page goes
  private last: SessionEditor | null = null;
  private carrying: Carry | null = null;
  private held: RemoteOps[] = [];
  // held while the current session's first editor has not taken its text, more than can be kept
  private overflow = false;

  constructor(private readonly host: SlotHost) {}

  get carry(): Carry | null {
    return this.carrying;
  }

  // The attached editor, when it was built from the current document.
  usable(): SessionEditor | null {
    const e = this.editor;
    if (!e || e.isDestroyed || this.attachedKey !== this.host.view().editorKey) return null;
    return e;
  }

  // No editor has taken the current document yet.
  awaiting(): boolean {
    return !this.editor && this.attachedKey !== this.host.view().editorKey;
  }

  // The editor whose unconfirmed text is this page's: the one being replaced, else the latest.
  textHolder(): SessionEditor | null {
    return this.carrying?.from ?? this.usable() ?? this.last;
  }

  // A new session keeps the editor when it stands on the session's document; else the
  // page builds one on it, and what was unconfirmed is carried over.
  newSession(sessionId: string, target: RebuildTarget, uncertain: Uncertain, clientID: string): Pick<SessionView, 'resync' | 'editorKey'> {
    const editor = this.usable();
    const carried = editor && !this.carrying ? keepInPlace(editor, uncertain, target, clientID) : null;
    if (carried !== null) {
      this.host.log(`[sync] carried ${carried} unconfirmed steps into the new session`);
      const { resync, editorKey } = this.host.view();
      return { resync, editorKey };
    }
    const editorKey = `${sessionId}:0`;
    const from = this.carrying?.from ?? editor;
    this.carrying = from ? carryOf(editorKey, from, target, { uncertain }) : null;
    // what an earlier session held for an editor never built is in this session's snapshot
    if (!this.carrying) {
      this.held = [];
      this.overflow = false;
    }
    return { resync: null, editorKey };
  }

  // The page builds its next editor on `target`; what `from` leaves unconfirmed goes into it.
  rebuildOn(sessionId: string, from: SessionEditor | null, target: RebuildTarget, options?: CarryOptions) {
    const nonce = Math.max(this.host.now(), (this.host.view().resync?.nonce ?? 0) + 1);
    const key = `${sessionId}:${nonce}`;
    this.carrying = from ? carryOf(key, from, target, options) : null;
    this.host.set({ resync: { nonce, version: target.version, doc: target.doc }, editorKey: key });
  }

  // Rebuilds the editor on the document the server last confirmed, leaving out the
  // first `refused` unconfirmed steps (all of them when null); what is left out is offered.
  rebuildWithout(sessionId: string, refused: number | null, reason: string, cause: KeptCause) {
    const editor = this.usable();
    if (!editor) return;
    const confirmed = confirmedDocOf(editor.state);
    const steps = unconfirmedSteps(editor.state);
    if (!confirmed || !steps.length) return;
    const count = refused === null ? steps.length : Math.min(refused, steps.length);
    if (count === 0) return;
    const target = { version: getVersion(editor.state), doc: confirmed.toJSON() };
    this.rebuildOn(sessionId, editor, target, { refused: { count, reason }, giveUp: cause.kind === 'refused' ? null : cause });
  }

  // Other authors' steps wait while an editor is rebuilt, or (`awaitingFirst`) while the session's
  // first editor is built; false when there is an editor to take them now.
  hold(frame: RemoteOps, awaitingFirst: boolean): boolean {
    if (this.carrying) this.held.push(frame);
    else if (!awaitingFirst) return false;
    else if (this.held.length >= maxHeldRemote) this.overflow = true;
    else this.held.push(frame);
    return true;
  }

  // The page attached an editor built from `key`, or none. When it is built from the current
  // document, what the editor before it left is settled, and the steps that waited for it are
  // given back (none when more came than were kept: the editor must start again from the server's copy).
  attach(editor: SessionEditor | null, key: string): { frames: RemoteOps[]; overflowed: boolean } | null {
    const carry = this.carrying;
    // the editor being replaced is read before anything else is attached
    if (carry && !carry.state && this.editor === carry.from && editor !== carry.from) this.carrying = frozen(carry);
    this.editor = editor;
    if (editor) this.last = editor;
    this.attachedKey = editor ? key : '';
    if (!editor || key !== this.host.view().editorKey) return null;
    const settling = this.carrying;
    if (settling && settling.key === key) {
      this.carrying = null;
      this.settle(editor, settling);
    }
    const overflowed = this.overflow;
    const frames = overflowed ? [] : this.held;
    this.held = [];
    this.overflow = false;
    return { frames, overflowed };
  }

  private settle(editor: SessionEditor, carry: Carry) {
    const { unsent, replay } = settlementOf(carry);
    for (const u of unsent) this.host.unsent(u.text, u.cause);
    if (!replay) return;
    const lost = replayInto(editor, replay.steps, replay.stretches);
    if (lost === null) this.host.log(`[sync] carried ${replay.steps.length} unconfirmed steps into the new session`);
    else this.host.unsent(lost, { kind: 'changed' });
  }
}
