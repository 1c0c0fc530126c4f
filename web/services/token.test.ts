import { afterEach, describe, expect, it, vi } from 'vitest';
import { getToken, setToken, TOKEN_KEY } from './token';
import { signPayload } from './crypto';
import { startWebLog } from './log';

afterEach(() => {
  setToken(undefined);
  localStorage.clear();
  sessionStorage.clear();
  delete window.__MIREL__;
});

describe('token store', () => {
  it('stores in memory and local storage, and clears session storage', () => {
    sessionStorage.setItem(TOKEN_KEY, 'old');
    setToken('abc');
    expect(localStorage.getItem(TOKEN_KEY)).toBe('abc');
    expect(sessionStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(getToken()).toBe('abc');
  });

  it('an empty token removes the stored key but stays in memory', () => {
    setToken('abc');
    setToken('');
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(getToken()).toBe('');
  });

  it('reads the stored value when memory holds none', () => {
    setToken(undefined);
    localStorage.setItem(TOKEN_KEY, 'stored');
    expect(getToken()).toBe('stored');
  });

  it('storage that throws reads as nothing and writes nothing', () => {
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(getToken()).toBeUndefined();
    expect(() => setToken('x')).not.toThrow();
    expect(getToken()).toBe('x');
    spy.mockRestore();
  });
});

describe('signing', () => {
  it('gives nothing in the browser mode', async () => {
    expect(await signPayload('s', '{}')).toBeUndefined();
  });

  it('logs a failure without the payload and goes unsigned', async () => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    window.__MIREL__ = {
      core: {
        invoke: async (cmd: string, args: Record<string, unknown>) => {
          calls.push([cmd, args]);
          if (cmd === 'sign_envelope') throw 'no signing key for that document session';
          return null;
        },
      },
      event: { listen: async () => () => {} },
    } as never;
    expect(await signPayload('session-1', '{"secret":"steps"}')).toBeUndefined();
    const lines = calls.filter(([cmd]) => cmd === 'log_line').map(([, a]) => a.line as string);
    expect(lines).toEqual(['[sync] signing failed: no signing key for that document session']);
    expect(lines.join()).not.toContain('secret');
    expect(lines.join()).not.toContain('session-1');
  });

  it('an empty answer goes unsigned and a signature passes through', async () => {
    let answer = '';
    window.__MIREL__ = { core: { invoke: async (cmd: string) => (cmd === 'sign_envelope' ? answer : null) }, event: {} } as never;
    expect(await signPayload('s', 'p')).toBeUndefined();
    answer = 'ab'.repeat(32);
    expect(await signPayload('s', 'p')).toBe(answer);
  });
});

describe('startWebLog', () => {
  it('adds no console wrapping in the browser mode', () => {
    const before = console.error;
    const listen = vi.spyOn(window, 'addEventListener');
    startWebLog();
    expect(console.error).toBe(before);
    expect(listen).not.toHaveBeenCalled();
  });
});
