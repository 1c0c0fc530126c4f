// @vitest-environment node
import fs from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { callShell } from './shell';

const read = (path: string) => fs.readFileSync(new URL(path, import.meta.url), 'utf8');

describe('the shell command table', () => {
  it('names only commands the shell dispatches, each with the argument keys the shell reads', () => {
    const table = read('./shell.ts');
    const dispatch = read('../../src/main/dispatch.cpp');
    const page = [...table.matchAll(/^ {2}(\w+): \{ args: (\{[^}]*\}|Record<string, never>);/gm)].map(([, name, args]) => ({
      name,
      keys: args.startsWith('{') ? [...args.matchAll(/(\w+): /g)].map((m) => m[1]).sort() : [],
    }));
    expect(page.length).toBeGreaterThan(5);
    for (const { name, keys } of page) {
      const at = dispatch.indexOf(`{"${name}", Kind::`);
      expect(at, name).toBeGreaterThan(-1);
      const next = dispatch.indexOf('{"', at + 2);
      const handler = dispatch.slice(at, next === -1 ? undefined : next);
      const read = [...handler.matchAll(/a\.(?:text|u64|optional_any)\("(\w+)"\)/g)].map((m) => m[1]).sort();
      expect(read, name).toEqual(keys);
    }
  });
});

describe('callShell', () => {
  it('rejects without a bridge and hands a present one the command and its arguments', async () => {
    // no window here, so no bridge
    await expect(callShell('font_css', { family: 'Lora' })).rejects.toThrow('no shell bridge for font_css');
    const invoke = vi.fn(async () => 'css');
    const bridge = { core: { invoke }, event: { listen: vi.fn() } };
    await expect(callShell('font_css', { family: 'Lora' }, bridge)).resolves.toBe('css');
    expect(invoke).toHaveBeenCalledWith('font_css', { family: 'Lora' });
  });
});
