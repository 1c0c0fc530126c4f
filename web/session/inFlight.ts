// The envelope in flight and the steps whose answer was lost: values, and the one box that holds them.
import type { Step } from '@tiptap/pm/transform';
import { DEGRADED_AFTER_MS } from '@/contract';
import type { ServerFrameOf } from '@/contract';
import { mergeWindows } from '@/editor/provenance';
import type { TypingWindow } from '@/editor/provenance';

// The envelope sent and not yet answered: there is one at most.
export interface InFlight {
  readonly steps: readonly Step[];
  readonly seq: number;
  readonly sentAt: number;
  // the typing record the steps went out with
  readonly window: TypingWindow | null;
  // the editor gave the steps up (the document passed on): an answer only brings it in line
  readonly orphaned: boolean;
}

// Steps sent in envelopes whose answer never came: the server may or may not hold them.
export interface Uncertain {
  readonly count: number;
  readonly window: TypingWindow | null;
}

export const noneUncertain: Uncertain = { count: 0, window: null };

// The uncertain steps once `inFlight` is never answered; steps the editor gave up are nobody's to carry.
export function lostWith(uncertain: Uncertain, inFlight: InFlight | null): Uncertain {
  if (!inFlight || inFlight.orphaned) return uncertain;
  return { count: uncertain.count + inFlight.steps.length, window: mergeWindows(uncertain.window, inFlight.window) };
}

// How long `inFlight` has waited, once that is past the time its answer could still be told from a later one's.
export function overdueMs(inFlight: InFlight | null, now: number): number | null {
  if (!inFlight) return null;
  const waited = now - inFlight.sentAt;
  return waited > DEGRADED_AFTER_MS ? waited : null;
}

// The envelope in flight and the steps whose answer was lost, changed only here.
export class Outbox {
  private sent: InFlight | null = null;
  private lost: Uncertain = noneUncertain;

  get inFlight(): InFlight | null {
    return this.sent;
  }

  // the steps the server may hold without having said so, the envelope in flight among them
  get uncertain(): Uncertain {
    return lostWith(this.lost, this.sent);
  }

  send(steps: readonly Step[], seq: number, sentAt: number, window: TypingWindow | null) {
    this.sent = { steps, seq, sentAt, window, orphaned: false };
  }

  orphan() {
    if (this.sent) this.sent = { ...this.sent, orphaned: true };
  }

  // An answer ends the envelope in flight that it answers; any other answer is ignored, and this says why.
  answer(frame: ServerFrameOf<'ops_ack' | 'ops_reject'>): InFlight | string {
    const sent = this.sent;
    if (!sent) return `an answer (${frame.t}) came with no envelope in flight, ignored`;
    if (frame.seq !== undefined && frame.seq !== sent.seq) return `an answer for envelope ${frame.seq} came while ${sent.seq} is in flight, ignored`;
    this.end();
    return sent;
  }

  // The socket went: what was in flight may or may not have arrived.
  socketLost() {
    this.lost = lostWith(this.lost, this.end());
  }

  // A new session: everything uncertain is handed over to it and forgotten here.
  takeUncertain(): Uncertain {
    const uncertain = lostWith(this.lost, this.end());
    this.lost = noneUncertain;
    return uncertain;
  }

  // the one place where an envelope stops being in flight
  private end(): InFlight | null {
    const sent = this.sent;
    this.sent = null;
    return sent;
  }
}
