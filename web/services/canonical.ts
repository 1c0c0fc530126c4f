import type { Envelope } from '@/contract';

// JSON with object keys sorted by UTF-16 code units, undefined entries
// dropped and no white space: the text that envelope signatures cover.
export function canonicalJson(value: unknown): string {
  if (value === null || typeof value !== 'object') {
    const text = JSON.stringify(value);
    return text === undefined ? 'null' : text;
  }
  if (Array.isArray(value)) {
    return '[' + value.map((item) => canonicalJson(item)).join(',') + ']';
  }
  const entries = Object.keys(value)
    .filter((key) => (value as Record<string, unknown>)[key] !== undefined)
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return '{' + entries.map((key) => JSON.stringify(key) + ':' + canonicalJson((value as Record<string, unknown>)[key])).join(',') + '}';
}

export function envelopeSigningText(envelope: Pick<Envelope, 'docId' | 'v' | 'seq' | 'steps' | 'meta'>): string {
  const { docId, v, seq, steps, meta } = envelope;
  return canonicalJson({ docId, v, seq, steps, meta });
}
