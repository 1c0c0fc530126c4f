import { isDesktop } from './bridge';
import { webOrigin } from './config';

// A link into the web application ("shared/…", "invite/…") that works outside
// this page: the page's own address in a browser, the web application's on the desktop.
export function buildAppLink(route: string): string {
  if (typeof window === 'undefined') return `#/${route}`;
  const origin = window.location.origin;
  if (!isDesktop() && origin.startsWith('http')) return `${origin}${window.location.pathname}#/${route}`;
  return `${webOrigin.endsWith('/') ? webOrigin : `${webOrigin}/`}#/${route}`;
}

export function invitationLink(token: string): string {
  return buildAppLink(`invite/${encodeURIComponent(token)}`);
}
