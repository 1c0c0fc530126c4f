import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';

// Each request waits for the test to answer it.
const pending: Array<{ path: string; method: string; answer: (value: unknown) => void; fail: (error: unknown) => void }> = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string, opts: { method?: string } = {}) =>
    new Promise((answer, fail) => pending.push({ path, method: opts.method ?? 'GET', answer, fail })),
}));
const { BinView } = await import('./BinView');
const { BinPage } = await import('./BinPage');

const BIN = '/workspaces/w1/bin?limit=25';
const doc = (id: string, title: string) => ({ id, title, deletedByName: 'Ada', deletedAt: '2026-12-01T10:00:00Z', purgesAt: '2026-12-31T10:00:00Z' });
const full = { documents: [doc('d1', 'Tides'), doc('d2', 'Ferries')], total: 2, canRestore: true, canEmpty: true, retentionDays: 30 };

async function answer(path: string, value: unknown, method = 'GET') {
  const i = pending.findIndex((p) => p.path === path && p.method === method);
  expect(i, `a ${method} ${path} waiting among ${pending.map((p) => p.path)}`).toBeGreaterThanOrEqual(0);
  const [p] = pending.splice(i, 1);
  await act(async () => (value instanceof Error ? p.fail(value) : p.answer(value)));
}
const restoreButtons = () => screen.getAllByRole('button', { name: 'Restore' }) as HTMLButtonElement[];

beforeEach(() => {
  pending.length = 0;
});

it('a bin that could not be read says so, offers a retry, and never claims to be empty', async () => {
  render(<BinView workspaceId="w1" onChanged={vi.fn()} />);
  await answer(BIN, new ApiError(503, { error: 'unavailable' }));
  expect(screen.getByRole('alert').textContent).toBe('Could not open the bin.');
  expect(screen.queryByText(/^Nothing deleted/)).toBeNull();

  fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
  await answer(BIN, { documents: [], total: 0, canRestore: true, canEmpty: true, retentionDays: 14 });
  expect(screen.queryByRole('alert')).toBeNull();
  expect(screen.getByText('Nothing deleted. Documents stay here for 14 days before they are destroyed.')).toBeTruthy();
});

// waiting for a request: reads as disabled, yet keeps the focus (a disabled button drops it)
const waiting = (b: HTMLElement) => b.getAttribute('aria-disabled') === 'true' && !(b as HTMLButtonElement).disabled;

it('while one restore runs, every other Restore and the emptying wait disabled, the pressed one keeping the focus; a failure frees them again', async () => {
  const onChanged = vi.fn();
  render(<BinView workspaceId="w1" onChanged={onChanged} />);
  await answer(BIN, full);
  fireEvent.click(screen.getByRole('button', { name: 'Empty the bin' }));
  await answer(BIN, full);

  act(() => restoreButtons()[0].focus());
  fireEvent.click(restoreButtons()[0]);
  expect(restoreButtons().map(waiting)).toEqual([true, true]);
  expect(waiting(screen.getByRole('button', { name: 'Destroy them' }))).toBe(true);
  expect(document.activeElement).toBe(restoreButtons()[0]);
  fireEvent.click(restoreButtons()[0]);
  fireEvent.click(restoreButtons()[1]);
  expect(pending.filter((p) => p.method === 'POST').map((p) => p.path)).toEqual(['/documents/d1/restore']);

  await answer('/documents/d1/restore', new ApiError(500, {}), 'POST');
  expect(screen.getByRole('alert').textContent).toBe('Could not restore that document.');
  expect(restoreButtons().map((b) => b.hasAttribute('aria-disabled') || b.disabled)).toEqual([false, false]);
  expect(document.activeElement).toBe(restoreButtons()[0]);
  expect(onChanged).not.toHaveBeenCalled();
});

it('a restored document leaves the list and its Restore hands the focus to the next one', async () => {
  render(<BinView workspaceId="w1" onChanged={vi.fn()} />);
  await answer(BIN, full);
  act(() => restoreButtons()[0].focus());
  fireEvent.click(restoreButtons()[0]);
  await answer('/documents/d1/restore', {}, 'POST');
  await answer(BIN, { ...full, documents: [doc('d2', 'Ferries')], total: 1 });
  expect(restoreButtons()).toHaveLength(1);
  expect(document.activeElement).toBe(restoreButtons()[0]);
});

it.each([
  ['a manager who is not an admin restores and cannot empty', { canRestore: true, canEmpty: false, retentionDays: 30 }, { restore: 1, empty: 0, days: 30 }],
  ['a writer does neither, and reads the server\u2019s period', { canRestore: false, canEmpty: false, retentionDays: 7 }, { restore: 0, empty: 0, days: 7 }],
  ['no period from the server is 30 days', { canRestore: true, canEmpty: true }, { restore: 1, empty: 1, days: 30 }],
  ['nor is a period of no days', { canRestore: true, canEmpty: true, retentionDays: 0 }, { restore: 1, empty: 1, days: 30 }],
])('%s', async (_, rights, want) => {
  render(<BinPage workspaceId="w1" onChanged={vi.fn()} onBack={vi.fn()} />);
  const purgesAt = new Date(Date.now() + want.days * 86_400_000 - 60_000).toISOString();
  await answer(BIN, { documents: [{ ...doc('d1', 'Tides'), purgesAt }], total: 1, ...rights });
  expect(screen.getByTestId('bin-count').textContent).toBe('1 document waiting');
  expect(screen.queryAllByRole('button', { name: 'Restore' })).toHaveLength(want.restore);
  expect(screen.queryAllByRole('button', { name: 'Empty the bin' })).toHaveLength(want.empty);
  expect(screen.getByText(`Deleted documents wait ${want.days} days before they are destroyed.`, { exact: false })).toBeTruthy();
  expect(screen.getByTestId('time-left').textContent).toBe(`${want.days} days left`);
});

it.each([[undefined], [0], [14]])('an empty bin with the period %j names it, or 30 days', async (retentionDays) => {
  render(<BinPage workspaceId="w1" onChanged={vi.fn()} onBack={vi.fn()} />);
  await answer(BIN, { documents: [], total: 0, canRestore: true, canEmpty: true, retentionDays });
  const days = retentionDays || 30;
  expect(screen.getByText(`Nothing deleted. Documents stay here for ${days} days before they are destroyed.`)).toBeTruthy();
  expect(screen.queryByRole('button', { name: 'Empty the bin' })).toBeNull();
});
