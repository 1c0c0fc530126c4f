import { authFragmentOf, inviteQueryTarget, type AuthFragment } from './routing';

export interface BootAddress {
  invitationToken?: string;
  auth?: AuthFragment;
}

// Reads what must not stay in the address (a recovery or sign-up fragment, the
// "invite" query) and rewrites the address at once, before anything renders.
export function takeBootAddress(): BootAddress {
  const out: BootAddress = {};
  const invite = inviteQueryTarget(window.location);
  if (invite) {
    window.history.replaceState(window.history.state, '', invite.url);
    out.invitationToken = invite.token;
  }
  const auth = takeAuthFragment();
  if (auth) out.auth = auth;
  return out;
}

// An "access_token=" fragment is read and removed (path and query kept).
export function takeAuthFragment(): AuthFragment | undefined {
  const auth = authFragmentOf(window.location.hash);
  if (auth) window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);
  return auth;
}
