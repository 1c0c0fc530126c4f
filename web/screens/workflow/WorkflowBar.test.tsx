import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';

const calls: Array<{ path: string; body: unknown; settle: (ok: boolean, v?: unknown) => void }> = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string, opts: { body?: unknown }) =>
    new Promise((resolve, reject) => calls.push({ path, body: opts?.body, settle: (ok, v) => (ok ? resolve(v) : reject(v)) })),
}));
const { WorkflowBar } = await import('./WorkflowBar');
const { TooltipProvider } = await import('@/ui/tooltip');
const wrapper = ({ children }: { children: React.ReactNode }) => <TooltipProvider delayDuration={0}>{children}</TooltipProvider>;

// The page's tooltip of a control, as pointing at it shows it.
async function tipOf(button: HTMLElement): Promise<string> {
  fireEvent.pointerMove(button.parentElement!, { pointerType: 'mouse' });
  const tip = await screen.findByRole('tooltip');
  return tip.textContent ?? '';
}

beforeEach(() => {
  calls.length = 0;
});

const base = { docId: 'd/1', runsWork: false, isAssignee: true, approvesOwnWork: false, wordCount: 0 };

it('asks an assigned writer to write something before sending for review', async () => {
  const { rerender } = render(<WorkflowBar {...base} status="in_progress" onChanged={vi.fn()} onError={vi.fn()} />, { wrapper });
  const button = screen.getByRole('button', { name: /Send for review/ });
  expect(button).toHaveProperty('disabled', true);
  expect(button.hasAttribute('title')).toBe(false);
  expect(await tipOf(button)).toBe('Write something first');
  rerender(<WorkflowBar {...base} status="in_progress" wordCount={3} onChanged={vi.fn()} onError={vi.fn()} />);
  expect(await tipOf(screen.getByRole('button', { name: /Send for review/ }))).toBe('Send this for review');
});

it('sends one request for two quick presses and reports the answered status', async () => {
  const onChanged = vi.fn();
  render(<WorkflowBar {...base} status="in_progress" wordCount={5} onChanged={onChanged} onError={vi.fn()} />, { wrapper });
  const button = screen.getByRole('button', { name: /Send for review/ });
  fireEvent.click(button);
  fireEvent.click(button);
  expect(calls).toHaveLength(1);
  expect(calls[0]).toMatchObject({ path: '/documents/d%2F1/transition', body: { to: 'in_review' } });
  await act(async () => calls[0].settle(true, { document: { status: 'in_review' } }));
  expect(onChanged).toHaveBeenCalledWith('in_review');
});

it('keeps the send-back dialog and its note when the move is refused, and sends a blank note as none', async () => {
  const onError = vi.fn();
  const onChanged = vi.fn();
  render(<WorkflowBar {...base} isAssignee={false} runsWork status="in_review" onChanged={onChanged} onError={onError} />, { wrapper });
  fireEvent.click(screen.getByRole('button', { name: /Send back/ }));
  const note = await screen.findByPlaceholderText('What needs to change?');
  fireEvent.change(note, { target: { value: '  Add the timetable ' } });
  const dialogButtons = screen.getAllByRole('button', { name: /^Send back$/ });
  fireEvent.click(dialogButtons[dialogButtons.length - 1]);
  expect(calls[0].body).toEqual({ to: 'in_progress', note: 'Add the timetable' });
  await act(async () => calls[0].settle(false, new ApiError(403, { error: 'not_yours_to_change' })));
  expect(onError).toHaveBeenCalledWith('Only an admin or an editor can do that.');
  expect(onChanged).not.toHaveBeenCalled();
  expect(screen.getByPlaceholderText('What needs to change?')).toHaveProperty('value', '  Add the timetable ');

  fireEvent.change(screen.getByPlaceholderText('What needs to change?'), { target: { value: '   ' } });
  const again = screen.getAllByRole('button', { name: /^Send back$/ });
  fireEvent.click(again[again.length - 1]);
  expect(calls[1].body).toEqual({ to: 'in_progress' });
  await act(async () => calls[1].settle(true, { document: { status: 'in_progress' } }));
  expect(onChanged).toHaveBeenCalledWith('in_progress');
  expect(screen.queryByPlaceholderText('What needs to change?')).toBeNull();
});

it('does not report a move as failed when what follows it throws', async () => {
  const onError = vi.fn();
  const onChanged = vi.fn(() => {
    throw new Error('the page failed to refresh');
  });
  const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  render(<WorkflowBar {...base} isAssignee={false} runsWork status="approved" onChanged={onChanged} onError={onError} />, { wrapper });
  fireEvent.click(screen.getByRole('button', { name: /Reopen/ }));
  await act(async () => calls[0].settle(true, { document: { status: 'in_progress' } }));
  expect(onChanged).toHaveBeenCalledWith('in_progress');
  expect(onError).not.toHaveBeenCalled();
  expect(logged).toHaveBeenCalled();
});

it.each([
  [{ status: 'in_review', isAssignee: false, runsWork: false }, 'Waiting on a review'],
  [{ status: 'unassigned', isAssignee: false, runsWork: true }, 'Assign a writer to begin'],
])('shows %o as text', (props, text) => {
  render(<WorkflowBar {...base} {...props} onChanged={vi.fn()} onError={vi.fn()} />, { wrapper });
  expect(screen.getByText(text)).toBeTruthy();
});
