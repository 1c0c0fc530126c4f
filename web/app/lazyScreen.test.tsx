import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { LOAD_FAILED_TEXT, lazyScreen, loadWhenIdle, ScreenLoading } from './lazyScreen';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const Page = ({ word }: { word: string }) => <p>page {word}</p>;
const shown = (ui: JSX.Element) =>
  render(
    <Suspense fallback={<ScreenLoading catchKeys={false} />}>
      {ui}
    </Suspense>,
  );

describe('a screen whose code loads later', () => {
  it('waits under the loading screen once, then renders at once wherever it is shown', async () => {
    const code = deferred<typeof Page>();
    const load = vi.fn(() => code.promise);
    const { Screen } = lazyScreen(load);
    shown(<Screen word="one" />);
    expect(document.querySelector('[data-screen-loading]')).not.toBeNull();
    await act(async () => code.resolve(Page));
    expect(screen.getByText('page one')).toBeTruthy();
    cleanup();
    // loaded: no loading screen, not even for a frame
    shown(<Screen word="two" />);
    expect(document.querySelector('[data-screen-loading]')).toBeNull();
    expect(screen.getByText('page two')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('loaded ahead, it never shows the loading screen', async () => {
    const { Screen, load } = lazyScreen(async () => Page);
    await load();
    shown(<Screen word="ahead" />);
    expect(screen.getByText('page ahead')).toBeTruthy();
  });

  it('code that cannot be loaded says so, with a way to load the page again', async () => {
    const { Screen } = lazyScreen<{ word: string }>(() => Promise.reject(new Error('missing')));
    shown(<Screen word="x" />);
    await act(async () => {});
    expect(screen.getByRole('alert').textContent).toContain(LOAD_FAILED_TEXT);
    expect(screen.getByRole('button', { name: 'Reload' })).toBeTruthy();
  });
});

describe('loading the later screens while idle', () => {
  it('loads them one after the other after the next frame, and stops what has not started', async () => {
    vi.useFakeTimers();
    const first = deferred<void>();
    const order: string[] = [];
    const loads = [
      () => (order.push('a'), first.promise),
      () => (order.push('b'), Promise.resolve()),
      () => (order.push('c'), Promise.resolve()),
    ];
    const stop = loadWhenIdle(loads);
    expect(order).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(order).toEqual(['a']);
    first.resolve();
    await vi.advanceTimersByTimeAsync(100);
    expect(order).toEqual(['a', 'b', 'c']);
    stop();

    order.length = 0;
    const stopEarly = loadWhenIdle(loads);
    stopEarly();
    await vi.advanceTimersByTimeAsync(200);
    expect(order).toEqual([]);
  });
});
