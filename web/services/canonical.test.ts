import { describe, expect, it } from 'vitest';
import { canonicalJson, envelopeSigningText } from './canonical';
import { sha256Hex } from './crypto';

describe('canonicalJson', () => {
  it.each([
    [{ b: 1, a: undefined, c: [1, undefined] }, '{"b":1,"c":[1,null]}'],
    [{ z: { y: 1, x: [{ b: 2, a: 1 }] }, a: 'é"\n' }, '{"a":"é\\"\\n","z":{"x":[{"a":1,"b":2}],"y":1}}'],
    [{ a: 1, B: 2, _: 3 }, '{"B":2,"_":3,"a":1}'],
    [undefined, 'null'],
    [() => 1, 'null'],
    [null, 'null'],
    ['text', '"text"'],
    [[], '[]'],
    [{}, '{}'],
    [1.5, '1.5'],
  ])('%j', (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });

  it('sorts by UTF-16 code units, not by locale', () => {
    expect(canonicalJson({ '\u{1F600}': 1, '\uFFFF': 2 })).toBe('{"\u{1F600}":1,"\uFFFF":2}');
  });

  it('signs only the five envelope entries', () => {
    const env = { sig: 'x', extra: 1, meta: { src: 'keyboard' }, steps: [], seq: 2, v: 1, docId: 'd' };
    expect(envelopeSigningText(env as never)).toBe('{"docId":"d","meta":{"src":"keyboard"},"seq":2,"steps":[],"v":1}');
  });
});

describe('sha256Hex', () => {
  it('hashes the UTF-8 bytes', async () => {
    expect(await sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
    expect(await sha256Hex('')).toMatch(/^e3b0c442/);
  });
});
