import * as React from 'react';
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
const { useFocusFallback } = await import('@/ui/focus-fallback');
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

it('a pressed move keeps the focus while its request runs, reads as disabled, and refuses a second press', async () => {
  render(<WorkflowBar {...base} status="in_progress" wordCount={5} onChanged={vi.fn()} onError={vi.fn()} />, { wrapper });
  const button = screen.getByRole('button', { name: /Send for review/ }) as HTMLButtonElement;
  act(() => button.focus());
  fireEvent.click(button);
  expect(document.activeElement).toBe(button);
  expect([button.disabled, button.getAttribute('aria-disabled')]).toEqual([false, 'true']);
  fireEvent.click(button);
  fireEvent.keyDown(button, { key: 'Enter' });
  expect(calls).toHaveLength(1);
  await act(async () => calls[0].settle(false, new ApiError(409, { error: 'conflict' })));
  expect(document.activeElement).toBe(button);
  expect(button.hasAttribute('aria-disabled')).toBe(false);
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

// The bar in a header between two controls, on a page that names its text as where the focus goes.
function Page({ textEditable, children }: { textEditable: boolean; children: React.ReactNode }) {
  const ref = React.useRef<HTMLDivElement>(null);
  useFocusFallback(ref, () => {
    if (!textEditable) return false;
    screen.getByRole('textbox', { name: 'Text' }).focus();
    return true;
  });
  return (
    <div ref={ref}>
      <header>
        <button>Share</button>
        <div>{children}</div>
        <button>Version history</button>
      </header>
      <textarea aria-label="Text" />
    </div>
  );
}

const focusName = () => {
  const el = document.activeElement;
  return !el || el === document.body ? 'body' : (el.getAttribute('aria-label') ?? el.textContent?.trim());
};

it.each([
  ['Send back, the text still editable', 'in_review', 'in_progress', true, 'Text'],
  ['Send back, the text read-only', 'in_review', 'in_progress', false, 'Version history'],
  ['Approve', 'in_review', 'approved', false, 'Reopen'],
  ['Send for review', 'in_progress', 'in_review', true, 'Text'],
])('after %s, the focus goes where the page says, or to the control nearest the gone button', async (name, from, to, textEditable, expected) => {
  const reviewer = from === 'in_review';
  function Harness() {
    const [status, setStatus] = React.useState(from);
    return (
      <Page textEditable={textEditable}>
        <WorkflowBar {...base} wordCount={5} isAssignee={!reviewer} runsWork={reviewer} status={status} onChanged={setStatus} onError={vi.fn()} />
      </Page>
    );
  }
  render(<Harness />, { wrapper });
  const button = screen.getByRole('button', { name: name.startsWith('Send back') ? /Send back/ : new RegExp(name) });
  act(() => button.focus());
  fireEvent.click(button);
  if (name.startsWith('Send back')) {
    const dialogButtons = await screen.findAllByRole('button', { name: /^Send back$/ });
    act(() => dialogButtons[dialogButtons.length - 1].focus());
    fireEvent.click(dialogButtons[dialogButtons.length - 1]);
  }
  await act(async () => calls[0].settle(true, { document: { status: to } }));
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(focusName()).toBe(expected);
});
