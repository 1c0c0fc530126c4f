import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';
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
