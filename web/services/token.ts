// The sign-in token: an in-memory copy over local storage's "mirel.token".
// On the desktop the shell keeps the real tokens and the page stores only the
// placeholder, which marks it as signed in.

export const TOKEN_KEY = 'mirel.token';
export const DESKTOP_TOKEN = 'desktop';

let memory: { token: string } | undefined;

function storage(kind: 'localStorage' | 'sessionStorage'): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : (window[kind] ?? undefined);
  } catch {
    return undefined;
  }
}

export function getToken(): string | undefined {
  if (memory) return memory.token;
  try {
    return storage('localStorage')?.getItem(TOKEN_KEY) ?? undefined;
  } catch {
    return undefined;
  }
}

export function setToken(token?: string | null): void {
  memory = token == null ? undefined : { token };
  try {
    const local = storage('localStorage');
    if (token) local?.setItem(TOKEN_KEY, token);
    else local?.removeItem(TOKEN_KEY);
  } catch {
    // storage refused: the in-memory copy still serves this page
  }
  try {
    storage('sessionStorage')?.removeItem(TOKEN_KEY);
  } catch {
    // as above
  }
}
