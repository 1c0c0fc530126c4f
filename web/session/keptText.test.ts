import { describe, expect, it } from 'vitest';
import { docDigest, keepText, keptTextOf } from './keptText';

function memoryStorage(initial: Record<string, string> = {}) {
  const map = new Map(Object.entries(initial));
  return { map, getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), removeItem: (k: string) => void map.delete(k) };
}
const name = 'mirel.unsaved.u1.d1';

describe('kept texts read back from storage', () => {
  it.each([
    ['an entry from before texts kept their reason', ['plain'], [{ text: 'plain', cause: { kind: 'signin' } }]],
    ['each entry with its own reason', [{ text: 'a', cause: { kind: 'refused', reason: 'rate' } }, { text: 'b', cause: { kind: 'moved' } }], [{ text: 'a', cause: { kind: 'refused', reason: 'rate' } }, { text: 'b', cause: { kind: 'moved' } }]],
    ['the server check and the continuation kept', [{ text: 'x', cause: { kind: 'left' }, heldIf: { version: 3, digest: 'abc' } }, { text: 'y', cause: { kind: 'left' }, continues: true }], [{ text: 'x', cause: { kind: 'left' }, heldIf: { version: 3, digest: 'abc' } }, { text: 'y', cause: { kind: 'left' }, continues: true }]],
    ['entries of the wrong shape left out', [{ text: 'ok', cause: { kind: 'signin' } }, { text: 5 }, { text: 'no', cause: { kind: 'unknown' } }, { text: '', cause: { kind: 'signin' } }, null, { text: 'r', cause: { kind: 'refused' } }], [{ text: 'ok', cause: { kind: 'signin' } }]],
    ['a check of the wrong shape dropped, the text kept', [{ text: 'z', cause: { kind: 'signin' }, heldIf: { version: 'x', digest: 1 } }], [{ text: 'z', cause: { kind: 'signin' } }]],
  ])('%s', (_name, stored, expected) => {
    const storage = memoryStorage({ [name]: JSON.stringify(stored) });
    expect(keptTextOf({ storage, userId: 'u1', docId: 'd1' })).toEqual(expected);
  });

  it('answers nothing for a value that is not a list, or not JSON', () => {
    for (const raw of ['{}', 'not json', '"text"']) expect(keptTextOf({ storage: memoryStorage({ [name]: raw }), userId: 'u1', docId: 'd1' })).toEqual([]);
  });

  it('adds to what is kept for that user and document only', () => {
    const storage = memoryStorage();
    keepText({ storage, userId: 'u1', docId: 'd1' }, [{ text: 'one', cause: { kind: 'signin' } }]);
    keepText({ storage, userId: 'u1', docId: 'd1' }, [{ text: 'two', cause: { kind: 'left' } }]);
    expect(keptTextOf({ storage, userId: 'u1', docId: 'd1' }).map((t) => t.text)).toEqual(['one', 'two']);
    expect(keptTextOf({ storage, userId: 'u2', docId: 'd1' })).toEqual([]);
  });

  it('digests tell documents apart', () => {
    expect(docDigest('abc')).toBe(docDigest('abc'));
    expect(docDigest('abc')).not.toBe(docDigest('abd'));
  });
});
