import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/services/api';
import { getToken, setToken } from '@/services/token';

type Answer = { ok: true; value: unknown } | { ok: false; error: unknown };
const requests: Array<{ path: string; method: string; body: unknown }> = [];
let answers: Record<string, Answer[]> = {};
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: async (path: string, opts: { method?: string; body?: unknown } = {}) => {
    requests.push({ path, method: opts.method ?? 'GET', body: opts.body });
    const a = answers[path]?.shift();
    if (!a) throw new Error(`unexpected request ${path}`);
    if (a.ok) return a.value;
    throw a.error;
  },
}));
const { SignInScreen } = await import('./SignInScreen');
const { InvitationScreen } = await import('./InvitationScreen');
const { PasswordResetScreen } = await import('./PasswordResetScreen');

const ok = (value: unknown = {}): Answer => ({ ok: true, value });
const fail = (status: number, body: unknown): Answer => ({ ok: false, error: new ApiError(status, body) });
const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const submit = async (name: string | RegExp) => {
  await act(async () => void fireEvent.click(screen.getByRole('button', { name })));
};

beforeEach(() => {
  requests.length = 0;
  answers = {};
  setToken(null);
});
afterEach(() => {
  delete window.__MIREL__;
});

describe('SignInScreen', () => {
  it('holds sign-up to the checklist before asking the server', async () => {
    render(<SignInScreen onAuthenticated={vi.fn()} initialMode="signup" />);
    fireEvent.focus(screen.getByLabelText('Password'));
    expect(screen.getByTestId('checklist-status').textContent).toBe('0 of 5');
    type('Your name', 'Ann');
    type('Email', 'ann@example.test');
    type('Password', 'abc');
    await submit('Create account');
    expect(requests).toHaveLength(0);
    expect(screen.getByRole('alert').textContent).toBe('Almost there - the checklist above shows what is still missing.');
  });

  it('asks to confirm the address after a sign-up that needs it, keeping the e-mail', async () => {
    const onAuthenticated = vi.fn();
    answers['/auth/signup'] = [ok({ status: 'confirmation_required' })];
    render(<SignInScreen onAuthenticated={onAuthenticated} initialMode="signup" />);
    type('Your name', 'Ann');
    type('Email', 'ann@example.test');
    type('Password', 'aB3!xyz');
    await submit('Create account');
    expect(requests[0].body).toEqual({ email: 'ann@example.test', password: 'aB3!xyz', name: 'Ann' });
    expect(screen.getByRole('status').textContent).toBe('Check your inbox to confirm the address, then sign in.');
    expect(screen.getByText('Welcome back')).toBeTruthy();
    expect(screen.getByLabelText('Email')).toHaveProperty('value', 'ann@example.test');
    expect(screen.getByLabelText('Password')).toHaveProperty('value', '');
    expect(onAuthenticated).not.toHaveBeenCalled();
  });

  it('keeps the password going to sign-in and clears it going to forgot', () => {
    render(<SignInScreen onAuthenticated={vi.fn()} initialMode="signup" />);
    type('Password', 'kept-1A!');
    fireEvent.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(screen.getByLabelText('Password')).toHaveProperty('value', 'kept-1A!');
    fireEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    fireEvent.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(screen.getByLabelText('Password')).toHaveProperty('value', '');
  });

  it('hands the placeholder "desktop" on when the shell keeps the tokens', async () => {
    window.__MIREL__ = { core: { invoke: vi.fn() }, event: { listen: vi.fn() } } as never;
    const onAuthenticated = vi.fn();
    answers['/auth/login'] = [ok({ status: 'signed_in', user: {} })];
    render(<SignInScreen onAuthenticated={onAuthenticated} />);
    type('Email', 'a@b.test');
    type('Password', 'x');
    await submit('Sign in');
    expect(onAuthenticated).toHaveBeenCalledWith('desktop');
  });

  it('sends one request for a double press', async () => {
    answers['/auth/login'] = [ok({ accessToken: 't1' })];
    render(<SignInScreen onAuthenticated={vi.fn()} />);
    type('Email', 'a@b.test');
    type('Password', 'x');
    const form = screen.getByRole('button', { name: 'Sign in' }).closest('form')!;
    await act(async () => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    expect(requests.filter((r) => r.path === '/auth/login')).toHaveLength(1);
  });
});

describe('InvitationScreen', () => {
  const invitation = { email: 'wade@example.test', workspaceName: 'Blog', role: 'editor', hasAccount: true };

  it('offers to switch account when the invitation was sent to another address, and forgets the session', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    window.__MIREL__ = { core: { invoke }, event: { listen: vi.fn() } } as never;
    setToken('desktop');
    answers['/invitations/tok%2F1'] = [ok({ invitation })];
    answers['/invitations/accept'] = [fail(403, { error: 'wrong_account' })];
    render(<InvitationScreen token="tok/1" signedIn onAccepted={vi.fn()} onDismiss={vi.fn()} />);
    expect(await screen.findByText('Join Blog')).toBeTruthy();
    expect(screen.getByText(/You have been invited as editor\. You will brief/)).toBeTruthy();
    await submit('Join workspace');
    expect(screen.getByRole('alert').textContent).toBe('That invitation was sent to a different address.');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in as wade@example.test instead' }));
    expect(getToken()).toBeUndefined();
    expect(invoke).toHaveBeenCalledWith('clear_session', {});
    expect(screen.getByLabelText('Your password')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Sign in and join' })).toBeTruthy();
  });

  it('hides the switch when the refusal does not say where it was sent', async () => {
    answers['/invitations/t'] = [ok({ invitation })];
    answers['/invitations/accept'] = [fail(403, { error: 'wrong_account', message: 'Not for you.' })];
    render(<InvitationScreen token="t" signedIn onAccepted={vi.fn()} onDismiss={vi.fn()} />);
    await screen.findByText('Join Blog');
    await submit('Join workspace');
    expect(screen.getByRole('alert').textContent).toBe('Not for you.');
    expect(screen.queryByRole('button', { name: /instead/ })).toBeNull();
  });

  it('turns into the existing-account form on account_unconfirmed, whose reset goes to the invited address', async () => {
    answers['/invitations/t'] = [ok({ invitation: { ...invitation, hasAccount: false } })];
    answers['/auth/accept-invitation'] = [fail(409, { error: 'account_unconfirmed' })];
    answers['/auth/forgot-password'] = [ok()];
    render(<InvitationScreen token="t" signedIn={false} onAccepted={vi.fn()} onDismiss={vi.fn()} />);
    await screen.findByText('Join Blog');
    expect(document.activeElement).toBe(screen.getByLabelText('Your name'));
    type('Your name', '  Wade  ');
    type('Choose a password', 'aB3!xyz');
    await submit('Create account and join');
    expect(requests.at(-1)!.body).toEqual({ token: 't', name: 'Wade', password: 'aB3!xyz' });
    expect(screen.getByRole('alert').textContent).toContain('never confirmed it');
    await submit('Forgot password?');
    expect(requests.at(-1)).toMatchObject({ path: '/auth/forgot-password', body: { email: 'wade@example.test' } });
    expect(screen.getByRole('status').textContent).toContain('A link to set a new password is on its way to wade@example.test.');
    expect(screen.queryByRole('button', { name: 'Forgot password?' })).toBeNull();
  });

  it('signs in and joins with an existing account, storing the browser token before accepting', async () => {
    const onAccepted = vi.fn();
    answers['/invitations/t'] = [ok({ invitation })];
    answers['/auth/login'] = [ok({ accessToken: 'tok-A' })];
    answers['/invitations/accept'] = [ok({ workspaceId: 'w2' })];
    render(<InvitationScreen token="t" signedIn={false} onAccepted={onAccepted} onDismiss={vi.fn()} />);
    await screen.findByText('Join Blog');
    type('Your password', 'anything');
    await submit('Sign in and join');
    expect(getToken()).toBe('tok-A');
    expect(onAccepted).toHaveBeenCalledWith('tok-A', 'w2');
  });

  it('shows the load error of an unknown code', async () => {
    answers['/invitations/t'] = [fail(500, { error: 'teapot' })];
    const onDismiss = vi.fn();
    render(<InvitationScreen token="t" signedIn={false} onAccepted={vi.fn()} onDismiss={onDismiss} />);
    expect(await screen.findByText('This link could not be checked. Try again in a moment.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Continue to sign in' }));
    expect(onDismiss).toHaveBeenCalled();
  });
});

describe('PasswordResetScreen', () => {
  it('reports a weak password before a mismatching repeat, then a mismatch', async () => {
    render(<PasswordResetScreen accessToken="recovery-token-0000000001" onDone={vi.fn()} />);
    type('New password', 'weak');
    type('Type it again', 'other');
    expect(screen.getByText('Not a match yet.')).toBeTruthy();
    await submit('Change password');
    expect(screen.getByRole('alert').textContent).toBe('Almost there - the checklist above shows what is still missing.');
    type('New password', 'aB3!xyz');
    await submit('Change password');
    expect(screen.getByRole('alert').textContent).toBe('Those two do not match yet - worth another look.');
    expect(requests).toHaveLength(0);
  });

  it('changes the password and reports a used link', async () => {
    answers['/auth/reset-password'] = [fail(400, { error: 'invalid_grant' }), ok()];
    render(<PasswordResetScreen accessToken="recovery-token-0000000001" onDone={vi.fn()} />);
    type('New password', 'aB3!xyz');
    type('Type it again', 'aB3!xyz');
    await submit('Change password');
    expect(screen.getByRole('alert').textContent).toBe('This link has already been used, or it has expired. Please ask for a fresh one.');
    await submit('Change password');
    expect(requests.at(-1)!.body).toEqual({ accessToken: 'recovery-token-0000000001', password: 'aB3!xyz' });
    expect(screen.getByText('Password changed')).toBeTruthy();
  });
});
