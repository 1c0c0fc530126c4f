// The error codes that the sign-in, sign-up, invitation and password-reset
// requests answer with, and the HTTP status that comes with each.
export const signInErrorStatus = {
  over_email_send_rate_limit: 429,
  email_address_invalid: 400,
  weak_password: 400,
  user_already_exists: 409,
  email_taken: 409,
  invalid_credentials: 400,
  invalid_login_credentials: 400,
  invalid_grant: 400,
  invalid: 400,
  auth_unavailable: 503,
  too_many_attempts: 429,
  account_exists: 409,
  account_unconfirmed: 409,
  wrong_account: 403,
  profile_failed: 500,
  unauthorized: 401,
  same_password: 400,
  not_found: 404,
  accepted: 410,
  revoked: 410,
  expired: 410,
} as const satisfies Record<string, number>;
export type SignInErrorCode = keyof typeof signInErrorStatus;
export const signInErrorCodes = Object.keys(signInErrorStatus) as SignInErrorCode[];

export function isSignInErrorCode(code: unknown): code is SignInErrorCode {
  return typeof code === 'string' && Object.hasOwn(signInErrorStatus, code);
}
