import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';
import { todayUtc } from '@/services/days';
import { logQuery } from './logbook';

const pending: Array<{ path: string; answer: (value: unknown) => void; fail: (error: unknown) => void }> = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string) => new Promise((answer, fail) => pending.push({ path, answer, fail })),
}));
const { WorkspaceLogbook } = await import('./WorkspaceLogbook');

const LOG = `/workspaces/w1/log?${logQuery('', '')}`;
async function answer(value: unknown) {
  const p = pending.shift();
  expect(p?.path).toBe(LOG);
  await act(async () => (value instanceof Error ? p!.fail(value) : p!.answer(value)));
}

beforeEach(() => {
  pending.length = 0;
});

it('a log that could not be read says so and offers a retry, and reads as empty only once it was read', async () => {
  render(<WorkspaceLogbook workspaceId="w1" />);
  await answer(new ApiError(503, { error: 'unavailable' }));
  expect(screen.getByRole('alert').textContent).toBe('Could not read the log.');
  expect(screen.queryByText('Nothing recorded yet.')).toBeNull();

  fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
  await answer({ entries: [], nextCursor: null });
  expect(screen.queryByRole('alert')).toBeNull();
  expect(screen.getByText('Nothing recorded yet.')).toBeTruthy();
});

it('a late answer for the whole log never lands over the narrowed one asked after it', async () => {
  const day = todayUtc();
  const NARROW = `/workspaces/w1/log?${logQuery(day, '')}`;
  const entries = (n: number) => ({
    entries: Array.from({ length: n }, (_, i) => ({ id: `e${n}-${i}`, actorName: 'Ada', action: 'document.create', createdAt: '2026-01-01T10:00:00Z' })),
    nextCursor: null,
  });
  const answerTo = async (path: string, value: unknown) => {
    const i = pending.findIndex((p) => p.path === path);
    expect(i, `a request for ${path} among ${pending.map((p) => p.path)}`).toBeGreaterThanOrEqual(0);
    const [p] = pending.splice(i, 1);
    await act(async () => p.answer(value));
  };
  const pickStart = async () => {
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Log starts' })));
    await act(async () => void fireEvent.click(document.querySelector(`[role=dialog] [data-day="${day}"]`)!));
  };
  const count = () => screen.getByTestId('log-count').textContent;

  render(<WorkspaceLogbook workspaceId="w1" />);
  await answer(entries(3));
  expect(count()).toBe('3 entries, newest first - the whole log');
  await pickStart();
  await answerTo(NARROW, entries(1));
  expect(count()).toBe('1 entry, newest first - the whole log');

  // the whole log asked again, then the narrowed one: the narrowed answers first
  await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Clear' })));
  await pickStart();
  expect(pending.map((p) => p.path)).toEqual([LOG, NARROW]);
  await answerTo(NARROW, entries(1));
  await answerTo(LOG, entries(3));
  expect(count()).toBe('1 entry, newest first - the whole log');
});
