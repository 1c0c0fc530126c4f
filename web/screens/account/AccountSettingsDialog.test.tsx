import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';

// Each request takes the next answer queued for its method and path.
type Answer = { ok: true; value: unknown } | { ok: false; error: unknown };
const requests: Array<{ method: string; path: string; body: unknown }> = [];
let answers: Record<string, Answer[]> = {};
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: async (path: string, opts: { method?: string; body?: unknown } = {}) => {
    const method = opts.method ?? 'GET';
    requests.push({ method, path, body: opts.body });
    const a = answers[`${method} ${path}`]?.shift();
    if (!a) throw new Error(`unexpected request ${method} ${path}`);
    if (a.ok) return a.value;
    throw a.error;
  },
}));
const { AccountSettingsDialog } = await import('./AccountSettingsDialog');

const ok = (value: unknown = {}): Answer => ({ ok: true, value });
const fail = (status: number, body: unknown = {}): Answer => ({ ok: false, error: new ApiError(status, body) });
const queue = (key: string, ...a: Answer[]) => (answers[key] = [...(answers[key] ?? []), ...a]);
const business = (name = 'Demo Press') => ({
  business: { name, billingPhone: null, billingAddress: null, taxId: null, billingEmail: 'admin@demo.mirel.test' },
});
const sent = (method: string, path: string) => requests.filter((r) => r.method === method && r.path === path);
// Lets every answer already queued arrive and be drawn.
const settle = () => act(async () => {});

function open(props: { owner?: boolean } = {}) {
  const handlers = { onOpenChange: vi.fn(), onSaved: vi.fn(), onClosed: vi.fn() };
  const view = render(<AccountSettingsDialog open {...handlers} {...props} />);
  const reopen = async () => {
    view.rerender(<AccountSettingsDialog open={false} {...handlers} {...props} />);
    view.rerender(<AccountSettingsDialog open {...handlers} {...props} />);
    await settle();
  };
  return { ...handlers, reopen };
}
const dialog = () => within(screen.getByTestId('account-settings'));
const button = (name: string) => dialog().getByRole('button', { name }) as HTMLButtonElement;
const field = (label: string) => dialog().getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const click = (name: string) => act(async () => void fireEvent.click(button(name)));
const alertText = () => dialog().queryByRole('alert')?.textContent ?? null;

beforeEach(() => {
  requests.length = 0;
  answers = {};
});

describe('account settings', () => {
  it('reports a failed save, and not a failed reload after a good one', async () => {
    queue('GET /business', ok(business()));
    const { onSaved } = open();
    await settle();
    queue('PATCH /business', fail(500, { error: 'server_error' }));
    type('Account name', 'Quay Press');
    await click('Save details');
    expect(alertText()).toBe('Those details could not be saved. Please try again in a moment.');
    expect(dialog().queryByText('Saved')).toBeNull();
    expect(onSaved).not.toHaveBeenCalled();

    queue('PATCH /business', ok(business('Quay Press')));
    queue('GET /business', fail(500, { error: 'server_error' }));
    await click('Save details');
    expect(dialog().getByRole('status').textContent).toBe('Saved');
    expect(sent('GET', '/business')).toHaveLength(2);
    expect(alertText()).toBeNull();
    expect(button('Save details').disabled).toBe(false);
    expect(dialog().getByRole('heading', { name: 'Quay Press' })).toBeTruthy();
    expect(onSaved).toHaveBeenCalledTimes(1);
  });

  it('says when the account cannot be read, and offers nothing to save', async () => {
    queue('GET /business', fail(500, { error: 'server_error' }));
    open();
    await settle();
    expect(alertText()).toBe('We could not load your account settings. Please try again in a moment.');
    expect(dialog().getByRole('heading', { name: 'Account' })).toBeTruthy();
    expect(button('Save details').disabled).toBe(true);
    expect(button('Show me what this would delete').disabled).toBe(true);
  });

  it('shows a member the details read-only, with nothing to save or close', async () => {
    queue('GET /business', ok(business()));
    open({ owner: false });
    await settle();
    expect(field('Account name').value).toBe('Demo Press');
    for (const label of ['Account name', 'Billing phone', 'Billing address', 'GST number']) expect(field(label).readOnly, label).toBe(true);
    // Enter in a field submits the form: a member's sends nothing.
    await act(async () => void fireEvent.submit(field('Account name').closest('form')!));
    expect(dialog().queryByRole('button', { name: 'Save details' })).toBeNull();
    expect(dialog().queryByTestId('close-account')).toBeNull();
    expect(dialog().queryByRole('button', { name: 'Show me what this would delete' })).toBeNull();
    expect(dialog().getByText("Only the account's owner can change these details or close the account.")).toBeTruthy();
    expect(requests.map((r) => `${r.method} ${r.path}`)).toEqual(['GET /business']);
  });

  it('needs the exact name to close, words each refusal, and Keep it or a new opening start again', async () => {
    queue('GET /business', ok(business()));
    const { onClosed, onOpenChange, reopen } = open();
    await settle();
    const preview = { deleted: [{ id: 'n', name: 'Newsroom', documents: 30 }], kept: [{ id: 'b', name: 'Blog', admins: ['Eddie Editor'] }] };
    queue('GET /business/deletion-preview', ok(preview));
    await click('Show me what this would delete');
    const confirm = field('Type Demo Press to confirm');
    expect(confirm.placeholder).toBe('Demo Press');
    for (const [typed, enabled] of [['', false], ['demo press', false], ['Demo Pres', false], ['  Demo Press  ', true]] as const) {
      type('Type Demo Press to confirm', typed);
      expect(button('Close account').disabled, JSON.stringify(typed)).toBe(!enabled);
    }

    queue('DELETE /business', fail(400, { error: 'name_mismatch' }), fail(503));
    await click('Close account');
    expect(alertText()).toBe('That is not the account name. Please type it exactly as it appears above.');
    await click('Close account');
    expect(alertText()).toBe('We could not close the account. Please try again in a moment.');
    expect(onClosed).not.toHaveBeenCalled();
    await click('Keep it');
    expect(dialog().queryByTestId('deletion-preview')).toBeNull();
    expect(button('Show me what this would delete')).toBeTruthy();

    // A new opening after a preview starts with the button and an empty confirmation.
    queue('GET /business/deletion-preview', ok(preview), ok(preview));
    await click('Show me what this would delete');
    type('Type Demo Press to confirm', 'Demo Press');
    queue('GET /business', ok(business()));
    await reopen();
    expect(dialog().queryByTestId('deletion-preview')).toBeNull();
    await click('Show me what this would delete');
    expect(field('Type Demo Press to confirm').value).toBe('');

    queue('DELETE /business', ok());
    type('Type Demo Press to confirm', ' Demo Press ');
    await click('Close account');
    expect(sent('DELETE', '/business').map((r) => r.body)).toEqual([{ confirm: 'Demo Press' }, { confirm: 'Demo Press' }, { confirm: 'Demo Press' }]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onClosed).toHaveBeenCalledTimes(1);
  });

  it('words a preview with nothing attached, several workspaces and admins, and one that cannot be worked out', async () => {
    queue('GET /business', ok(business()));
    open();
    await settle();
    queue('GET /business/deletion-preview', ok({ deleted: [], kept: [] }));
    await click('Show me what this would delete');
    expect(dialog().getByText('There are no workspaces attached to this account.')).toBeTruthy();
    await click('Keep it');

    queue(
      'GET /business/deletion-preview',
      ok({ deleted: [{ id: 'a', name: 'One', documents: 1 }, { id: 'b', name: '<b>Two</b>', documents: 0 }], kept: [{ id: 'c', name: 'Three', admins: ['X', 'Y', 'Z'] }] }),
    );
    await click('Show me what this would delete');
    const preview = within(dialog().getByTestId('deletion-preview'));
    expect(preview.getByText('2 workspaces would be deleted permanently - no admin would be left')).toBeTruthy();
    const rows = (id: string) => within(preview.getByTestId(id)).getAllByRole('listitem').map((li) => [...li.children].map((c) => c.textContent));
    expect(rows('deleted-workspaces')).toEqual([['One', '1 document'], ['<b>Two</b>', '0 documents']]);
    expect(preview.getByText(/^To keep any of them, make somebody else an admin there first\./)).toBeTruthy();
    expect(rows('kept-workspaces')).toEqual([['Three', '3 admins takes over']]);

    queue('GET /business/deletion-preview', fail(500));
    await click('Keep it');
    await click('Show me what this would delete');
    expect(alertText()).toBe('We could not work out what closing the account would affect.');
  });
});
