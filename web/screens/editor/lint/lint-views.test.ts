import { describe, expect, it } from 'vitest';
import { cardPosition } from './LintHitCard';
import { readIgnores, shownIgnore } from './DictionaryDialog';

describe('the dictionary entries', () => {
  it.each([
    [{ kind: 'word', value: 'colour:s' }, 'colour:s'],
    [{ kind: 'rule', value: 'WORD_REPEAT:the the' }, 'the the'],
    [{ kind: 'rule', value: 'A:b:c' }, 'b:c'],
    [{ kind: 'rule', value: 'plain' }, 'plain'],
  ] as const)('%j shows as %j', (entry, shown) => {
    expect(shownIgnore(entry)).toBe(shown);
  });

  it('keeps only well-formed entries of the answer', () => {
    expect(readIgnores({ ignores: [{ kind: 'word', value: 'a' }, { kind: 'other', value: 'b' }, { kind: 'rule' }, null] })).toEqual([{ kind: 'word', value: 'a' }]);
    expect(readIgnores(null)).toEqual([]);
    expect(readIgnores({ ignores: 'x' })).toEqual([]);
  });
});

it.each([
  [{ x: 100, y: 100 }, { left: 100, top: 112 }],
  [{ x: 1200, y: 780 }, { left: 940, top: 560 }],
])('the card at %j sits at %j in a 1280 by 800 window', (at, pos) => {
  expect(cardPosition(at, 1280, 800)).toEqual(pos);
});
