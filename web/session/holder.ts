import type { Holder, ServerFrameOf } from '@/contract';
import type { KeptCause } from './keptText';
import type { SessionView } from './types';

export interface HolderContext {
  holder: Holder | null;
  youHold: boolean;
  userId: string | null | undefined;
  eligible: boolean;
  cooldownUntil: number | null;
  role?: string | null;
}

export function isFree(holder: Holder | null): boolean {
  return !holder || holder.state === 'released' || holder.state === 'disconnected';
}

export function isEditingElsewhere(c: HolderContext): boolean {
  return (
    !c.youHold && !!c.userId && !!c.holder && c.holder.userId === c.userId &&
    c.holder.state !== 'disconnected' && c.holder.state !== 'released' && c.eligible
  );
}

export function isAwaitingReply(c: HolderContext): boolean {
  return !!c.userId && c.holder?.pending?.requesterId === c.userId;
}

export function secondsLeft(until: number | null | undefined, now: number): number {
  if (!until) return 0;
  return Math.max(0, Math.ceil((until - now) / 1000));
}

export function formatSeconds(seconds: number): string {
  return `${seconds}s`;
}

export function formatDuration(seconds: number): string {
  return seconds >= 60 ? `${Math.ceil(seconds / 60)} min` : `${seconds}s`;
}

export function isCooldownActive(cooldownUntil: number | null, now: number): boolean {
  return !!cooldownUntil && cooldownUntil > now;
}

// What this page knows of holding the document besides what the bar shows.
export interface Holding {
  // the current session's own `holder` frame said it holds: only then does it send steps
  holdsHere: boolean;
  // editing moved to another window of this writer: what is unconfirmed waits for it to come back
  movedAway: boolean;
}

export interface HolderStep {
  holding: Holding;
  view: Partial<Pick<SessionView, 'holder' | 'youHold' | 'holderHeard' | 'cooldownUntil' | 'holderLost'>>;
  // this session holds the document: what waits goes out
  send: boolean;
  // the document passed to somebody else: what this page could not send leaves the editor, offered under this cause
  giveUp: KeptCause | null;
}

// What a frame about who holds the document changes.
export function holderStep(frame: ServerFrameOf<'holder' | 'holder_lost'>, was: Holding, userId: string | undefined, now: number): HolderStep {
  if (frame.t === 'holder') {
    const { holder, youHold } = frame;
    const handed = !youHold && !!holder && !isFree(holder) && holder.userId !== userId;
    return {
      holding: { holdsHere: youHold, movedAway: youHold ? false : was.movedAway },
      view: { holder, youHold, holderHeard: true, cooldownUntil: frame.cooldownUntil ?? null },
      send: youHold,
      giveUp: handed ? { kind: 'handed', byName: holder.name ?? null } : null,
    };
  }
  const { reason } = frame;
  const byName = frame.byName ?? null;
  // moved to another window of the same writer: the text stays and goes out from here once editing moves back
  const moved = reason === 'moved';
  return {
    holding: { holdsHere: false, movedAway: moved ? true : was.movedAway },
    view: { holderLost: { reason, byName, at: now }, youHold: false },
    send: false,
    giveUp: moved ? null : { kind: 'handed', byName },
  };
}

export function takeoverResultView(frame: ServerFrameOf<'takeover_result'>, now: number): Partial<SessionView> {
  const cooldown = frame.cooldownUntil ?? null;
  return {
    takeoverResult: { outcome: frame.outcome, byName: frame.byName ?? null, cooldownUntil: cooldown, at: now },
    ...(cooldown !== null ? { cooldownUntil: cooldown } : {}),
  };
}
