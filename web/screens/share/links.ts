import { isDesktop } from '@/services/bridge';
import { webOrigin } from '@/services/config';

// A full link into the web application for a route such as "shared/<token>".
export function buildAppLink(route: string, origin: string = webOrigin): string {
  if (typeof window === 'undefined') return `#/${route}`;
  const here = window.location.origin;
  if (!isDesktop() && here.startsWith('http')) return `${here}${window.location.pathname}#/${route}`;
  return `${origin.endsWith('/') ? origin : `${origin}/`}#/${route}`;
}

export function shareLink(token: string): string {
  return buildAppLink(`shared/${encodeURIComponent(token)}`);
}
