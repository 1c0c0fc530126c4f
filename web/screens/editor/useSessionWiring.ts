import { useEffect } from 'react';
import type { DocumentSessionApi } from '@/session/useDocumentSession';

// The session's answers the page follows outside the editor: the workspace it is
// in and a sign-in that ran out.
export function useSessionWiring(s: DocumentSessionApi, onWorkspace: (id: string) => void, onSignInExpired?: () => void) {
  const workspaceId = (s.session?.document as Record<string, unknown> | undefined)?.workspaceId;
  useEffect(() => {
    if (typeof workspaceId === 'string' && workspaceId) onWorkspace(workspaceId);
  }, [workspaceId, onWorkspace]);
  useEffect(() => {
    if (s.signInExpired) onSignInExpired?.();
  }, [s.signInExpired, onSignInExpired]);
}
