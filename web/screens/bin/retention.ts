import { DEFAULT_RETENTION_DAYS, retentionOf } from './binText';

// The retention period the server last named (the bin's answer or a move's), for
// the move dialog's texts; the default until it names one.
let known: number | undefined;

export function rememberRetention(value: unknown): void {
  const days = retentionOf(value);
  if (days !== undefined) known = days;
}

export function knownRetention(): number {
  return known ?? DEFAULT_RETENTION_DAYS;
}
