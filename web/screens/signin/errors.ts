// Error texts of the sign-in, invitation and password-reset screens, chosen
// by the `error` code of a failed answer's body.
import { isSignInErrorCode, type SignInErrorCode } from '@/contract/auth';
import { describeFailure } from '../failure';

type Texts = Partial<Record<SignInErrorCode, string>>;

// The text a table holds for a code; none for codes outside the enumeration.
function textFor(table: Texts, code: string | undefined): string | undefined {
  return code !== undefined && isSignInErrorCode(code) ? table[code] : undefined;
}

const RATE_LIMIT =
  'We have sent a lot of email in the last hour, so this one has to wait. Please try again in a little while.';
const WEAK_PASSWORD =
  'Let us try a different password - this one was not accepted. A little longer, with a symbol, usually does it.';
const FORM_INVALID =
  'Something in the form needs another look - the password checklist above shows what is still missing.';
const TOO_MANY = 'Too many attempts. Please wait a few minutes and try again.';
export const GENERIC_RETRY = 'That did not go through. Please try again in a moment.';

export const CHECKLIST_MISSING = 'Almost there - the checklist above shows what is still missing.';
export const INVITE_PASSWORD_MISSING = 'That password does not meet all the requirements yet.';
export const CONFIRM_DEFAULT_NOTICE = 'Check your inbox to confirm the address, then sign in.';
export const CONFIRMED_NOTICE = 'Your email is confirmed. Sign in to continue.';
export const INVITE_RESET_FAILED = 'We could not send that just now. Please try again in a moment.';
export const RESET_MISMATCH = 'Those two do not match yet - worth another look.';

const signInTexts: Texts = {
  over_email_send_rate_limit: RATE_LIMIT,
  email_address_invalid: 'We could not use that address. Please double-check it and try again.',
  weak_password: WEAK_PASSWORD,
  user_already_exists: 'There is already an account with that email. You can sign in instead.',
  email_taken: 'There is already an account with that email. You can sign in instead.',
  invalid_credentials:
    'That email and password do not match. Do check both, and use the reset link if you need it.',
  invalid_grant:
    'That email and password do not match. Do check both, and use the reset link if you need it.',
  invalid: FORM_INVALID,
  auth_unavailable: 'We cannot reach the sign-in service at the moment. Please try again shortly.',
};

export function signInErrorText(err: unknown): string {
  const f = describeFailure(err);
  if (!f.answered) return 'Could not reach the server.';
  const text = textFor(signInTexts, f.code);
  if (text) return text;
  return f.message ?? 'We could not reach the server. Please check your connection and try again.';
}

const loadTexts: Texts = {
  not_found: 'We do not recognise this link. Please ask whoever invited you for a fresh one.',
  accepted: 'This link has already been used to join.',
  revoked: 'This invitation was cancelled.',
  expired: 'This invitation has expired. Please ask for a fresh one.',
};

export function invitationLoadErrorText(err: unknown): string {
  const { code } = describeFailure(err);
  const text = textFor(loadTexts, code);
  if (text) return text;
  return 'This link could not be checked. Try again in a moment.';
}

const joinTexts: Texts = {
  over_email_send_rate_limit: RATE_LIMIT,
  weak_password: WEAK_PASSWORD,
  invalid_credentials:
    'That password was not right for this address. Try again, or reset it from the sign-in page.',
  invalid_login_credentials:
    'That password was not right for this address. Try again, or reset it from the sign-in page.',
  account_exists: 'There is already an account with that address - sign in with your password instead.',
  account_unconfirmed:
    'That address started signing up but never confirmed it. Use "Forgot password" below to set a password from your inbox, then accept.',
  invalid: FORM_INVALID,
  profile_failed:
    'We could not open your profile for this address. Please ask whoever invited you to send a fresh invitation.',
  unauthorized:
    'We could not open your profile for this address. Please ask whoever invited you to send a fresh invitation.',
  ...loadTexts,
};

export function invitationJoinErrorText(err: unknown): string {
  const f = describeFailure(err);
  if (!f.answered) return GENERIC_RETRY;
  if (f.code === 'too_many_attempts') return f.message ?? TOO_MANY;
  if (f.code === 'wrong_account') return f.message ?? 'That invitation was sent to a different address.';
  const text = textFor(joinTexts, f.code);
  if (text) return text;
  return GENERIC_RETRY;
}

/** Codes after which the invitation form becomes the existing-account form. */
export function impliesExistingAccount(err: unknown): boolean {
  const { code } = describeFailure(err);
  return code === 'account_exists' || code === 'account_unconfirmed';
}

const resetTexts: Texts = {
  invalid_credentials: 'This link has already been used, or it has expired. Please ask for a fresh one.',
  invalid_grant: 'This link has already been used, or it has expired. Please ask for a fresh one.',
  unauthorized: 'This link has already been used, or it has expired. Please ask for a fresh one.',
  weak_password: WEAK_PASSWORD,
  same_password: 'That is the password you already have. Please pick a different one.',
};

export function resetErrorText(err: unknown): string {
  const f = describeFailure(err);
  if (!f.answered) return GENERIC_RETRY;
  if (f.code === 'too_many_attempts') return f.message ?? TOO_MANY;
  const text = textFor(resetTexts, f.code);
  if (text) return text;
  return GENERIC_RETRY;
}
