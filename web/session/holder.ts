import type { Holder } from '@/contract';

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
