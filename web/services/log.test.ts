import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatLogValue, logSafeLine, redactAddress } from './log';

afterEach(() => {
  delete window.__MIREL__;
  vi.restoreAllMocks();
});

describe('log values', () => {
  it.each([
    [new TypeError('bad'), 'TypeError: bad'],
    ['text', 'text'],
    [{ a: [1, null] }, '{"a":[1,null]}'],
    [undefined, ''],
    [12, '12'],
  ])('%j', (value, text) => {
    expect(formatLogValue(value)).toBe(text);
  });

  it('a value that cannot be JSON gives its text form', () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(formatLogValue(loop)).toBe('[object Object]');
  });

  it.each([
    ['mirel://app/index.html', 'mirel://app/index.html'],
    ['http://127.0.0.1:5/#/shared/share-tok_1', 'http://127.0.0.1:5/#/shared/…'],
    ['http://127.0.0.1:5/x#/invite/inv-1', 'http://127.0.0.1:5/x#/invite/…'],
  ])('the boot line of %s holds no token', (href, logged) => {
    expect(redactAddress(href)).toBe(logged);
  });
});

describe('document text stays out of the log', () => {
  it.each([
    ['RangeError: Invalid content for node paragraph: <"my draft">', 'RangeError: Invalid content for node paragraph: <"…">'],
    ['warn: [tiptap warn]: Invalid content. Passed value: {"type":"text","text":"a \\"quoted\\" draft"}', 'warn: [tiptap warn]: Invalid content. Passed value: {"…":"…","…":"…"}'],
    ['cut "in the middle of a text', 'cut "…"'],
    ['transport: desktop -> ws://127.0.0.1:5/sync', 'transport: desktop -> ws://127.0.0.1:5/sync'],
  ])('%s', (line, logged) => {
    expect(logSafeLine(line)).toBe(logged);
  });

  it('cuts a line at a bounded length', () => {
    expect(logSafeLine('x'.repeat(10_000)).length).toBeLessThanOrEqual(2001);
  });
});

describe('startWebLog on the desktop', () => {
  it('logs the boot, the bridge members, and mirrors console errors before printing them', async () => {
    vi.resetModules();
    const { startWebLog } = await import('./log');
    const lines: string[] = [];
    window.__MIREL__ = {
      core: { invoke: async (_cmd: string, args: { line: string }) => void lines.push(args.line) },
      event: { listen: async () => () => {} },
    } as never;
    const printed = vi.spyOn(console, 'error').mockImplementation(() => {});
    startWebLog();
    console.error('failed', new Error('x'), 3);
    expect(lines[0]).toBe(`boot: ${window.location.href}`);
    expect(lines[1]).toBe('globals: core,event');
    expect(lines[2]).toBe('error: failed Error: x 3');
    expect(printed).toHaveBeenCalledWith('failed', expect.any(Error), 3);
    console.error('bad doc', { type: 'text', text: 'my draft' });
    expect(lines[3]).toBe('error: bad doc {"…":"…","…":"…"}');
  });
});
