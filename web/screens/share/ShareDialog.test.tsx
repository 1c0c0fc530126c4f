import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';

// Each request waits for the test to answer it.
type Pending = { method: string; path: string; body: unknown; answer: (value: unknown) => void; fail: (error: unknown) => void };
const pending: Pending[] = [];
const requests: Array<{ method: string; path: string; body: unknown }> = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string, opts: { method?: string; body?: unknown } = {}) => {
    const method = opts.method ?? 'GET';
    requests.push({ method, path, body: opts.body });
    return new Promise((answer, fail) => pending.push({ method, path, body: opts.body, answer, fail }));
  },
}));
const clipboard = vi.hoisted(() => ({ write: vi.fn<(text: string) => Promise<void>>() }));
vi.mock('./clipboard', () => ({ writeClipboardText: clipboard.write }));
const { ShareDialog } = await import('./ShareDialog');

const DOC = 'd1';
const SHARE = `/documents/${DOC}/share`;
const share = (token: string, includeAnalysis = true, allowExport = true) => ({ share: { token, includeAnalysis, allowExport } });

async function answer(method: string, path: string, value: unknown) {
  const i = pending.findIndex((p) => p.path === path && p.method === method);
  expect(i, `a ${method} ${path} waiting among ${pending.map((p) => `${p.method} ${p.path}`)}`).toBeGreaterThanOrEqual(0);
  const [p] = pending.splice(i, 1);
  await act(async () => (value instanceof Error ? p.fail(value) : p.answer(value)));
}
const boom = () => new ApiError(500, { error: 'boom' });
const count = (method: string, path: string) => requests.filter((r) => r.method === method && r.path === path).length;

function renderDialog() {
  const onError = vi.fn();
  const props = { docId: DOC, onOpenChange: vi.fn(), onError };
  const view = render(<ShareDialog {...props} open />);
  const reopen = () => {
    view.rerender(<ShareDialog {...props} open={false} />);
    view.rerender(<ShareDialog {...props} open />);
  };
  return { onError, reopen };
}
const dialog = () => within(screen.getByTestId('share-dialog'));
const button = (name: string) => dialog().getByRole('button', { name }) as HTMLButtonElement;
const click = (name: string) => act(async () => void fireEvent.click(button(name)));

beforeEach(() => {
  pending.length = 0;
  requests.length = 0;
  clipboard.write.mockReset();
});
afterEach(() => {
  delete window.__MIREL__;
});

describe('share dialog', () => {
  it('a failed check shows its error and a retry, never the no-share state, and publishes nothing', async () => {
    const { reopen } = renderDialog();
    await answer('GET', SHARE, new ApiError(503, { error: 'unavailable' }));
    expect(dialog().getByRole('alert').textContent).toBe('The link could not be checked. Nothing has been changed.');
    expect(dialog().queryByText('A link has not been created yet.')).toBeNull();
    expect(dialog().queryByRole('button', { name: 'Create a public link' })).toBeNull();

    // the retry stays put (and focused) while it runs; a second press meanwhile asks nothing more
    const retry = button('Try again');
    retry.focus();
    await click('Try again');
    expect(retry.getAttribute('aria-disabled')).toBe('true');
    expect(document.activeElement).toBe(retry);
    await click('Try again');
    expect(count('GET', SHARE)).toBe(2);

    // then the share as the owner left it
    await answer('GET', SHARE, share('share-1', false, false));
    expect(dialog().getByTestId('share-link').textContent).toMatch(/#\/shared\/share-1$/);
    for (const box of [/^Show how it was written/, /^Allow downloading a copy/]) expect(dialog().getByLabelText(box).getAttribute('data-state')).toBe('unchecked');
    expect(count('POST', SHARE)).toBe(0);

    // the next opening checks afresh
    reopen();
    await answer('GET', SHARE, share('share-1', false, false));
    expect(count('GET', SHARE)).toBe(3);
    expect(dialog().getByTestId('share-link')).toBeTruthy();
    expect(dialog().queryByTestId('share-failed')).toBeNull();
  });

  it('reports each failure with its own text and keeps the shown share; a cancelled save is quiet', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    window.__MIREL__ = { core: { invoke }, event: { listen: vi.fn() } } as never;
    const { onError } = renderDialog();
    await answer('GET', SHARE, { share: null });
    await click('Create a public link');
    await answer('POST', SHARE, boom());
    expect(onError).toHaveBeenLastCalledWith('That document could not be shared.');
    expect(dialog().getByText('A link has not been created yet.')).toBeTruthy();
    await click('Create a public link');
    await answer('POST', SHARE, share('share-1'));
    const link = dialog().getByTestId('share-link').textContent;

    for (const [method, path, name, text] of [
      ['POST', `${SHARE}/reset`, 'New address', 'The address could not be reset.'],
      ['DELETE', SHARE, 'Withdraw', 'The link could not be withdrawn.'],
      ['GET', `/documents/${DOC}/export/docx`, 'Word', 'That document could not be exported.'],
    ]) {
      await click(name);
      await answer(method, path, boom());
      expect(onError).toHaveBeenLastCalledWith(text);
      expect(dialog().getByTestId('share-link').textContent).toBe(link);
    }
    clipboard.write.mockRejectedValue(new Error('denied'));
    await click('Copy the link');
    expect(onError).toHaveBeenLastCalledWith('Could not reach the system clipboard.');
    expect(button('Copy the link').dataset.copied).toBe('false');

    // the save dialog cancelled: no error at all
    const errors = onError.mock.calls.length;
    await click('Word');
    // busy with its export: it keeps the focus and refuses presses
    expect(button('Word').getAttribute('aria-disabled')).toBe('true');
    await answer('GET', `/documents/${DOC}/export/docx`, { filename: 'a.docx', mime: 'application/octet-stream', data: 'AAAA' });
    expect(invoke).toHaveBeenCalledWith('save_export', { filename: 'a.docx', data: 'AAAA' });
    expect(button('Word').hasAttribute('aria-disabled')).toBe(false);
    expect(onError).toHaveBeenCalledTimes(errors);
  });
});
