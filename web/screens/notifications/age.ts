/** The age of a notification: now, minutes, hours or days, rounded down. */
export function formatAge(createdAt: string, now: number = Date.now()): string {
  const ms = now - Date.parse(createdAt);
  if (!Number.isFinite(ms) || ms < 60_000) return 'now';
  if (ms < 3_600_000) return `${Math.floor(ms / 60_000)}m`;
  if (ms < 86_400_000) return `${Math.floor(ms / 3_600_000)}h`;
  return `${Math.floor(ms / 86_400_000)}d`;
}

export function badgeCount(n: number): string {
  return n > 9 ? '9+' : String(n);
}
