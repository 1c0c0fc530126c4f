import { describe, expect, it } from 'vitest';
import { documentSchema } from '@/editor/extensions';
import { docDigest } from './keptText';
import type { KeptText } from './keptText';
import type { SessionReply, UnsentText } from './types';
import { withKept, withUnsent } from './unsent';

const ids = () => {
  let n = 0;
  return () => ++n;
};
const rate = { kind: 'refused', reason: 'rate' } as const;

describe("the bar's texts", () => {
  it('reads refusals of one kind in a row as one text; another kind, a pause or a put-back one starts a new one', () => {
    const id = ids();
    let list: UnsentText[] = [];
    list = withUnsent(list, 'ab', rate, 0, id);
    list = withUnsent(list, 'cd', rate, 9_000, id);
    expect(list.map((u) => u.text)).toEqual(['abcd']);
    list = withUnsent(list, 'ef', rate, 19_001, id);
    list = withUnsent(list, 'gh', { kind: 'changed' }, 19_002, id);
    list = withUnsent(list, 'ij', { kind: 'changed' }, 19_003, id, false);
    expect(list.map((u) => [u.id, u.text])).toEqual([
      [1, 'abcd'],
      [2, 'ef'],
      [3, 'gh'],
      [4, 'ij'],
    ]);
    expect(withUnsent(list, '', rate, 19_004, id)).toBe(list);
  });

  it('keeps the latest 50', () => {
    const id = ids();
    let list: UnsentText[] = [];
    for (let i = 0; i < 60; i++) list = withUnsent(list, `t${i}`, rate, i * 20_000, id);
    expect(list).toHaveLength(50);
    expect(list[0].text).toBe('t10');
  });

  it('offers what an earlier page kept, leaving out what the server holds; the rest of its text then stands alone', () => {
    const doc = documentSchema.node('doc', null, [documentSchema.node('paragraph', null, [documentSchema.text('Hello')])]);
    const reply = { version: 5, doc: doc.toJSON() } as SessionReply;
    const onBar: UnsentText[] = [{ id: 1, text: 'earlier', cause: { kind: 'left' }, at: 0 }];
    const offered = (heldIf: KeptText['heldIf']) =>
      withKept(onBar, [{ text: 'lo', cause: { kind: 'left' }, heldIf }, { text: ' world', cause: { kind: 'left' }, continues: true }], reply, 0, ids()).map((u) => u.text);
    // the server's copy is the one the unanswered envelope would have made
    expect(offered({ version: 5, digest: docDigest('Hello') })).toEqual(['earlier', ' world']);
    expect(offered({ version: 5, digest: docDigest('Hell') })).toEqual(['earlier', 'lo world']);
    expect(offered({ version: 4, digest: docDigest('Hello') })).toEqual(['earlier', 'lo world']);
  });
});
