import { apiRequest } from '@/services/api';
import { getToken } from '@/services/token';
import type { Me } from '@/screens/screen-types';

// Whether anybody can be signed in at start: always on the desktop, where the
// shell holds the session; in the browser only with a stored token.
export function mayBeSignedIn(desktop: boolean): boolean {
  return desktop || !!getToken();
}

// The start's GET /me as already answered: who is signed in (null when nobody is).
export interface FirstAnswer {
  me: Me | null;
}

// The start's GET /me as answered within `waitMs`, or undefined. The shell answers at once
// when it holds no session: taken before the root first renders, the answer lets it draw the
// sign-in straight away instead of drawing the boot screen (already on screen) once more first.
export function answeredWithin(asked: Promise<Me> | undefined, waitMs: number): Promise<FirstAnswer | undefined> {
  if (!asked) return Promise.resolve(undefined);
  const answer = asked.then(
    (me): FirstAnswer => ({ me }),
    (): FirstAnswer => ({ me: null }),
  );
  let timer: number | undefined;
  const late = new Promise<undefined>((resolve) => (timer = window.setTimeout(resolve, waitMs)));
  return Promise.race([answer, late]).finally(() => window.clearTimeout(timer));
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
