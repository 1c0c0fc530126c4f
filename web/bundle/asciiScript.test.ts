import { describe, expect, it } from 'vitest';
import { escapeNonAscii } from './asciiScript';

describe('ASCII script', () => {
  it.each([
    ['a regular expression', 'return /^(?:---|—-)$/.test("—-")', true],
    ['a class with the u flag and a character beyond the basic plane', 'return /^[é😀]$/u.test("😀")', true],
    ['a string, a template and a comment', 'return "…" + `→${1}` /* — */', '…→1'],
  ])('escapes %s to the same meaning', (_name, code, expected) => {
    const escaped = escapeNonAscii(code);
    // eslint-disable-next-line no-control-regex -- the ASCII range starts at NUL
    expect(escaped).toMatch(/^[\x00-\x7f]*$/);
    expect(new Function(escaped)()).toEqual(expected);
  });
});
