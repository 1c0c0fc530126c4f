import { describe, expect, it } from 'vitest';
import { parseAst } from 'rollup/parseAst';
import { compileLate } from './lateCompile';

const cut = (code: string) => compileLate(code, parseAst(code) as any, 'rest');

describe('late compile', () => {
  it('moves what follows the first top-level await into a function called after it', () => {
    const code = 'const a=f(()=>1);async function g(){await 1}a&&(h(),await p(2));var v=a+1;class C{}q(v,C);';
    const out = cut(code);
    expect(out).toBe('const a=f(()=>1);async function g(){await 1}a&&(h(),await p(2));\nasync function rest(){var v=a+1;class C{}q(v,C);\n}\nawait rest();\n');
    // the statements run in the same order, the later ones with the earlier ones' names in reach
    const calls: unknown[] = [];
    const run = new Function('f', 'h', 'p', 'q', `return (async () => {${out}})()`);
    return run((x: () => number) => x(), () => calls.push('h'), async (n: number) => calls.push(n), (...a: unknown[]) => calls.push(a.length, typeof a[1]))
      .then(() => expect(calls).toEqual(['h', 2, 2, 'function']));
  });

  it.each([
    ['no top-level await', 'const a=1;async function g(){await a}g();', /no boot wait/],
    ['an export after the wait', 'await p();export const b=2;', /ExportNamedDeclaration follows the boot wait/],
  ])('refuses a script with %s', (_name, code, message) => {
    expect(() => cut(code)).toThrow(message);
  });

  it('leaves a script that ends with its wait as it is', () => {
    expect(cut('const a=1;await p(a);')).toBe('const a=1;await p(a);');
  });
});
