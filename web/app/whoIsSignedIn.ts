import { apiRequest } from '@/services/api';
import { getToken } from '@/services/token';
import type { Me } from '@/screens/screen-types';

// Whether anybody can be signed in at start: always on the desktop, where the
// shell holds the session; in the browser only with a stored token.
export function mayBeSignedIn(desktop: boolean): boolean {
  return desktop || !!getToken();
}

// Sends the start's GET /me early, so that its answer travels while the rest of the
// script is evaluated and the root renders; nothing is sent when nobody can be signed in.
export function askWhoIsSignedIn(desktop: boolean): Promise<Me> | undefined {
  if (!mayBeSignedIn(desktop)) return undefined;
  const asked = apiRequest<Me>('/me');
  // Its failure is read by the root once it mounts, not reported as unhandled meanwhile.
  asked.catch(() => {});
  return asked;
}
