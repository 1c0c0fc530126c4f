import { act, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { ToastKind } from './messages';
import { ToastStack, toastLifetimeMs, useToasts } from './toasts';

afterEach(() => {
  vi.useRealTimers();
});

let push: (text: string, kind: ToastKind) => void;
function Page() {
  const toasts = useToasts();
  push = toasts.push;
  return <ToastStack toasts={toasts.toasts} />;
}
const shown = () => screen.queryAllByRole('status').map((t) => [t.dataset.toast, t.textContent]);

it('shows three toasts at most, the oldest going first, and each goes after its own lifetime', () => {
  vi.useFakeTimers();
  render(<Page />);
  act(() => push('Pasting is disabled here.', 'info'));
  act(() => vi.advanceTimersByTime(1000));
  for (const n of [1, 2, 3]) act(() => push(`warning ${n}`, 'warn'));
  expect(shown()).toEqual([
    ['warn', 'warning 1'],
    ['warn', 'warning 2'],
    ['warn', 'warning 3'],
  ]);
  // pushed together 1 s after the notice, the three go together a lifetime later
  act(() => vi.advanceTimersByTime(toastLifetimeMs - 1));
  expect(shown()).toHaveLength(3);
  act(() => vi.advanceTimersByTime(1));
  expect(shown()).toEqual([]);
});

it('a toast pushed later outlives the earlier ones', () => {
  vi.useFakeTimers();
  render(<Page />);
  act(() => push('first', 'warn'));
  act(() => vi.advanceTimersByTime(2000));
  act(() => push('second', 'info'));
  act(() => vi.advanceTimersByTime(toastLifetimeMs - 2000));
  expect(shown()).toEqual([['info', 'second']]);
  act(() => vi.advanceTimersByTime(2000));
  expect(shown()).toEqual([]);
});
