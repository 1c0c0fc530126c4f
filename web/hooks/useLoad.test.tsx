import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { useLoad } from './useLoad';

afterEach(cleanup);

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('useLoad', () => {
  it('an older answer that arrives last is dropped', async () => {
    const answers = { a: deferred<string>(), b: deferred<string>() };
    const { result, rerender } = renderHook(({ q }: { q: 'a' | 'b' }) => useLoad(() => answers[q].promise, [q]), {
      initialProps: { q: 'a' as 'a' | 'b' },
    });
    expect(result.current.loading).toBe(true);
    rerender({ q: 'b' });
    await act(async () => answers.b.resolve('new'));
    await act(async () => answers.a.resolve('old'));
    expect(result.current.data).toBe('new');
    expect(result.current.loading).toBe(false);
  });

  it('a failed load keeps what was shown; a quiet one also keeps the error away', async () => {
    let next = deferred<string>();
    const { result } = renderHook(() => useLoad(() => next.promise, []));
    await act(async () => next.resolve('first'));
    next = deferred();
    let pending!: Promise<void>;
    act(() => void (pending = result.current.reload()));
    await act(async () => {
      next.reject(new Error('down'));
      await pending;
    });
    expect(result.current.data).toBe('first');
    expect((result.current.error as Error).message).toBe('down');
    next = deferred();
    act(() => void (pending = result.current.reload(true)));
    await act(async () => {
      next.reject(new Error('again'));
      await pending;
    });
    expect((result.current.error as Error).message).toBe('down');
    expect(result.current.data).toBe('first');
  });

  it('loads nothing while disabled', () => {
    let calls = 0;
    const { result } = renderHook(() => useLoad(async () => ++calls, [], { enabled: false }));
    expect(calls).toBe(0);
    expect(result.current.loading).toBe(false);
  });
});
