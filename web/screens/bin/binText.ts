// The bin's texts: time left, counts and the retention period.

export const BIN_PAGE = 25;
export const DEFAULT_RETENTION_DAYS = 30;

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;

export function timeLeft(purgesAt: unknown, now: number): string {
  if (typeof purgesAt !== 'string' || !purgesAt) return '';
  const at = Date.parse(purgesAt);
  if (Number.isNaN(at)) return '';
  const e = at - now;
  if (e <= 0) return 'due to be destroyed';
  const n = Math.ceil(e / DAY_MS);
  if (n > 1) return `${n} days left`;
  const h = Math.max(1, Math.ceil(e / HOUR_MS));
  if (h >= 24) return '1 day left';
  return `${h} hour${h === 1 ? '' : 's'} left`;
}

// A retention period from the server, used only when it is a sensible whole number of days.
export function retentionOf(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isInteger(value) && value > 0 && value <= 36500 ? value : undefined;
}

export function waitingText(total: number, shown: number): string {
  return `${total} ${total === 1 ? 'document' : 'documents'} waiting${shown < total ? ` - showing ${shown}` : ''}`;
}

export function destroyQuestion(total: number): string {
  return `Destroy ${total} document${total === 1 ? '' : 's'} and everything recording how ${total === 1 ? 'it was' : 'they were'} written?`;
}

export function emptyBinText(retentionDays: number | undefined): string {
  return `Nothing deleted. Documents stay here for ${retentionDays ?? DEFAULT_RETENTION_DAYS} days before they are destroyed.`;
}

export function keptText(days: number, wordCount: unknown): string {
  const words =
    typeof wordCount === 'number' && Number.isFinite(wordCount) && wordCount > 0
      ? `, with all ${wordCount.toLocaleString()} ${wordCount === 1 ? 'word' : 'words'} and the record of how they were typed`
      : ', with the record of how it was written';
  return `It stays readable in the bin for ${days} days${words}. Restoring returns it at the stage it was on. Nobody can write in it while it waits.`;
}

export function destroyedText(days: number): string {
  return `After ${days} days it is destroyed, and so is the record of who wrote it. An admin can also end that early by emptying the bin.`;
}
