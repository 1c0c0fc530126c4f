import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { ConnectionOverlay, LiveSaveIndicator, SaveIndicator, savedShownAfterMs, savingShownAfterMs, savingSpinDelayMs, useConnectionOverlay } from './SessionStatus';
import type { SessionStatus } from '@/session/documentSession';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The live indicator over a status that the test moves, with timers under its control.
function liveIndicator(first: SessionStatus) {
  vi.useFakeTimers();
  let status = first;
  const listeners = new Set<() => void>();
  const source = { subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)), getStatus: () => status };
  const move = (next: SessionStatus) => act(() => ((status = next), listeners.forEach((l) => l())));
  return { container: render(<LiveSaveIndicator source={source} />).container, move };
}

describe('connection overlay', () => {
  it('shows at once when locked, after 4 s of reconnecting, and the wait restarts on a move between the two', () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ status }: { status: SessionStatus }) => useConnectionOverlay(status), {
      initialProps: { status: 'connecting' as SessionStatus },
    });
    act(() => void vi.advanceTimersByTime(3000));
    rerender({ status: 'reconnecting' });
    act(() => void vi.advanceTimersByTime(3000));
    expect(result.current).toBe(false);
    act(() => void vi.advanceTimersByTime(1000));
    expect(result.current).toBe(true);
    rerender({ status: 'synced' });
    expect(result.current).toBe(false);
    rerender({ status: 'locked' });
    expect(result.current).toBe(true);
  });

  it('names the state it is in', () => {
    const { rerender } = render(<ConnectionOverlay locked={false} error={null} onRetry={() => {}} />);
    expect(screen.getByRole('alertdialog', { name: 'Connection lost' })).toBeTruthy();
    expect(screen.getByText('Reconnecting…')).toBeTruthy();
    rerender(<ConnectionOverlay locked error="API 503" onRetry={() => {}} />);
    expect(screen.getByText('Not connected')).toBeTruthy();
    expect(screen.getByText('API 503')).toBeTruthy();
  });

  it('offers a way out: the button and Escape both leave', () => {
    let left = 0;
    render(<ConnectionOverlay locked error={null} onRetry={() => {}} onLeave={() => left++} />);
    screen.getByRole('button', { name: 'Back to documents' }).click();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(left).toBe(2);
  });

  it.each([
    ['connecting', 'Connecting'],
    ['synced', 'Saved'],
    ['pending', 'Saving'],
    ['reconnecting', 'Reconnecting'],
    ['locked', 'Offline'],
  ] as const)('the save indicator reads %s as %s', (status, label) => {
    render(<SaveIndicator status={status} />);
    expect(screen.getByText(label).closest('[data-save-status]')?.getAttribute('data-save-status')).toBe(status);
  });

  it('the live indicator marks a save at once, and reads "Saving" for a quick save only once it outlasts a moment', () => {
    const { container, move } = liveIndicator('synced');
    const state = () => container.querySelector('[data-save-status]')?.getAttribute('data-save-status');
    // answered quickly: marked, never read out
    move('pending');
    expect([state(), screen.queryByText('Saved') !== null]).toEqual(['pending', true]);
    act(() => void vi.advanceTimersByTime(savingShownAfterMs - 10));
    move('synced');
    act(() => void vi.advanceTimersByTime(savingShownAfterMs));
    expect([state(), screen.queryByText('Saving')]).toEqual(['synced', null]);
    // a slow save reads "Saving" until its answer, and on while keys keep coming
    move('pending');
    act(() => void vi.advanceTimersByTime(savingShownAfterMs));
    expect([state(), screen.queryByText('Saving') !== null]).toEqual(['pending', true]);
    move('synced');
    act(() => void vi.advanceTimersByTime(savedShownAfterMs - 10));
    expect([state(), screen.queryByText('Saving') !== null]).toEqual(['synced', true]);
    move('pending');
    act(() => void vi.advanceTimersByTime(savingShownAfterMs));
    move('synced');
    act(() => void vi.advanceTimersByTime(savedShownAfterMs - 10));
    expect(screen.queryByText('Saving')).not.toBeNull();
    // "Saved" once nothing has waited for a while
    act(() => void vi.advanceTimersByTime(10));
    expect([state(), screen.queryByText('Saved') !== null]).toEqual(['synced', true]);
    // after a slow save the next one reads "Saving" at once, in the frame that draws its key
    move('pending');
    expect(screen.queryByText('Saving')).not.toBeNull();
    // every other state reads out at once
    move('reconnecting');
    expect([state(), screen.queryByText('Reconnecting') !== null]).toEqual(['reconnecting', true]);
  });

  it('the icon turns only while one save waits for its answer, not while quick answers keep coming', () => {
    const { container, move } = liveIndicator('pending');
    const turning = () => container.querySelector('.animate-spin') !== null;
    for (let i = 0; i < 10; i++) {
      act(() => void vi.advanceTimersByTime(savingSpinDelayMs / 3));
      move('synced');
      act(() => void vi.advanceTimersByTime(savingSpinDelayMs / 3));
      move('pending');
    }
    expect([screen.queryByText('Saving') !== null, turning()]).toEqual([true, false]);
    act(() => void vi.advanceTimersByTime(savingSpinDelayMs));
    expect(turning()).toBe(true);
    move('synced');
    expect([screen.queryByText('Saving') !== null, turning()]).toEqual([true, false]);
  });
});
