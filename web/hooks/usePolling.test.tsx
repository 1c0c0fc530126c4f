import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { usePolling } from './usePolling';
import { createRequestGate } from './latest';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('usePolling', () => {
  it('calls the latest callback on its period, on focus and on becoming visible, never at start', () => {
    vi.useFakeTimers();
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ cb }) => usePolling(cb, true, 1000), { initialProps: { cb: first } });
    expect(first).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1000));
    expect(first).toHaveBeenCalledTimes(1);
    rerender({ cb: second });
    act(() => {
      window.dispatchEvent(new Event('focus'));
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(second).toHaveBeenCalledTimes(2);
    expect(first).toHaveBeenCalledTimes(1);
  });

  it('stops when disabled or unmounted; nothing as a period means 30 s', () => {
    vi.useFakeTimers();
    const cb = vi.fn();
    const { rerender, unmount } = renderHook(({ on }) => usePolling(cb, on, null), { initialProps: { on: true } });
    act(() => vi.advanceTimersByTime(29999));
    expect(cb).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(cb).toHaveBeenCalledTimes(1);
    rerender({ on: false });
    act(() => {
      vi.advanceTimersByTime(60000);
      window.dispatchEvent(new Event('focus'));
    });
    expect(cb).toHaveBeenCalledTimes(1);
    rerender({ on: true });
    unmount();
    act(() => vi.advanceTimersByTime(60000));
    expect(cb).toHaveBeenCalledTimes(1);
  });
});

describe('request gate', () => {
  it('an answer that arrives after a newer request started is not applied', async () => {
    const gate = createRequestGate();
    const applied: string[] = [];
    const load = async (answer: Promise<string>) => {
      const isLatest = gate.begin();
      const value = await answer;
      if (isLatest()) applied.push(value);
    };
    let slow!: (v: string) => void;
    const first = load(new Promise((r) => (slow = r)));
    const second = load(Promise.resolve('new'));
    await second;
    slow('old');
    await first;
    expect(applied).toEqual(['new']);
    gate.invalidate();
  });
});
