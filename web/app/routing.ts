// What the page reads from its own address, as pure functions of it.

const TOKEN = '[A-Za-z0-9_-]+';
const SHARE = new RegExp(`^#/shared/(${TOKEN})$`);
const INVITE = new RegExp(`^#/invite/(${TOKEN})$`);
const DOCUMENT = /^\/documents\/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})(\/review)?\/?$/i;

export interface Address {
  pathname: string;
  search: string;
  hash: string;
}

export function shareTokenOf(hash: string): string | undefined {
  return SHARE.exec(hash)?.[1];
}

export function invitationTokenOf(hash: string): string | undefined {
  return INVITE.exec(hash)?.[1];
}

// The address that an "invite" query key is rewritten to, or nothing.
export function inviteQueryTarget(address: Address): { token: string; url: string } | undefined {
  const token = new URLSearchParams(address.search).get('invite');
  if (!token) return undefined;
  return { token, url: `${address.pathname}#/invite/${encodeURIComponent(token)}` };
}

export interface AuthFragment {
  recoveryToken?: string;
  confirmed: boolean;
}

// E-mailed recovery and sign-up links carry their result in the fragment.
export function authFragmentOf(hash: string): AuthFragment | undefined {
  if (!hash.includes('access_token=')) return undefined;
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  const type = params.get('type');
  const token = params.get('access_token');
  return {
    recoveryToken: type === 'recovery' && token ? token : undefined,
    confirmed: type === 'signup',
  };
}

export function isSignupAddress(address: Pick<Address, 'pathname' | 'hash'>): boolean {
  return address.pathname === '/signup' || address.pathname === '/signup/' || address.hash === '#/signup';
}

export interface DocumentRoute {
  documentId: string;
  review: boolean;
}

export function documentRouteOf(pathname: string): DocumentRoute | undefined {
  const m = DOCUMENT.exec(pathname);
  return m ? { documentId: m[1], review: m[2] !== undefined } : undefined;
}

export function documentPath(documentId: string, review = false): string {
  return `/documents/${encodeURIComponent(documentId)}${review ? '/review' : ''}`;
}
