/**
 * Removes an invitation token from the address bar and the current history
 * entry (fragment "#/invite/…" or query key "invite"), without a new entry.
 */
export function dropInvitationFromAddress(win: Window = window): boolean {
  let url: URL;
  try {
    url = new URL(win.location.href);
  } catch {
    return false;
  }
  let changed = false;
  if (url.hash.startsWith('#/invite/')) {
    url.hash = '';
    changed = true;
  }
  if (url.searchParams.has('invite')) {
    url.searchParams.delete('invite');
    changed = true;
  }
  if (!changed) return false;
  try {
    win.history.replaceState(win.history.state, '', url.pathname + url.search);
  } catch {
    return false;
  }
  return true;
}
