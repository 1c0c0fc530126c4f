import { ApiError } from '@/services/api';
import { describe, expect, it } from 'vitest';
import {
  impliesExistingAccount,
  invitationJoinErrorText,
  invitationLoadErrorText,
  resetErrorText,
  signInErrorText,
} from './errors';

const apiError = (body: unknown, status = 400) => new ApiError(status, body);

describe('sign-in error texts', () => {
  it.each([
    [new TypeError('fetch failed'), 'Could not reach the server.'],
    [apiError({ error: 'invalid_grant' }), 'That email and password do not match. Do check both, and use the reset link if you need it.'],
    [apiError({ error: 'email_taken', message: 'x' }), 'There is already an account with that email. You can sign in instead.'],
    [apiError({ error: 'auth_unavailable' }, 503), 'We cannot reach the sign-in service at the moment. Please try again shortly.'],
    [apiError({ error: 'something_new', message: 'Server words.' }), 'Server words.'],
    [apiError({}), 'We could not reach the server. Please check your connection and try again.'],
    [apiError('not json', 500), 'We could not reach the server. Please check your connection and try again.'],
    // An inherited property name is not a known code.
    [apiError({ error: 'constructor' }), 'We could not reach the server. Please check your connection and try again.'],
  ])('%#', (err, text) => expect(signInErrorText(err)).toBe(text));
});

describe('invitation texts', () => {
  it('chooses load errors by code, with a fallback for unknown codes and no answer', () => {
    expect(invitationLoadErrorText(apiError({ error: 'revoked' }, 410))).toBe('This invitation was cancelled.');
    expect(invitationLoadErrorText(apiError({ error: 'teapot' }))).toBe('This link could not be checked. Try again in a moment.');
    expect(invitationLoadErrorText(new Error('offline'))).toBe('This link could not be checked. Try again in a moment.');
  });

  it.each([
    [apiError({ error: 'wrong_account' }, 403), 'That invitation was sent to a different address.'],
    [apiError({ error: 'wrong_account', message: 'It was sent to a@b.c.' }, 403), 'It was sent to a@b.c.'],
    [apiError({ error: 'too_many_attempts' }, 429), 'Too many attempts. Please wait a few minutes and try again.'],
    [apiError({ error: 'expired' }, 410), 'This invitation has expired. Please ask for a fresh one.'],
    [apiError({ error: 'account_unconfirmed' }, 409), 'That address started signing up but never confirmed it. Use "Forgot password" below to set a password from your inbox, then accept.'],
    [apiError({ error: 'unauthorized' }, 401), 'We could not open your profile for this address. Please ask whoever invited you to send a fresh invitation.'],
    [apiError({ error: 'other', message: 'ignored' }), 'That did not go through. Please try again in a moment.'],
    [new Error('no answer'), 'That did not go through. Please try again in a moment.'],
  ])('join %#', (err, text) => expect(invitationJoinErrorText(err)).toBe(text));

  it('knows which codes reveal an existing account', () => {
    expect(impliesExistingAccount(apiError({ error: 'account_exists' }))).toBe(true);
    expect(impliesExistingAccount(apiError({ error: 'account_unconfirmed' }))).toBe(true);
    expect(impliesExistingAccount(apiError({ error: 'invalid' }))).toBe(false);
  });
});

describe('reset texts', () => {
  it.each([
    [apiError({ error: 'invalid_grant' }, 401), 'This link has already been used, or it has expired. Please ask for a fresh one.'],
    [apiError({ error: 'same_password' }, 422), 'That is the password you already have. Please pick a different one.'],
    [apiError({ error: 'too_many_attempts', message: 'Slow down.' }, 429), 'Slow down.'],
    [new Error('x'), 'That did not go through. Please try again in a moment.'],
  ])('%#', (err, text) => expect(resetErrorText(err)).toBe(text));
});
