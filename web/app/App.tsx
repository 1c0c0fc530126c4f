import { useCallback, useEffect, useRef, useState } from 'react';
import { apiRequest } from '@/services/api';
import { callShell } from '@/services/shell';
import { takeAuthFragment, type BootAddress } from './boot';
import { BOOT_CLASS, BOOT_TEXT } from './bootScreen';
import { createRequestGate } from '@/hooks/latest';
import { documentPath, documentRouteOf, invitationTokenOf, isSignupAddress, shareTokenOf } from './routing';
import { screens } from './screens';
import type { Me } from '@/screens/screen-types';
import { setToken } from '@/services/token';
import { mayBeSignedIn, type FirstAnswer } from './whoIsSignedIn';

export { askWhoIsSignedIn } from './whoIsSignedIn';

export interface AppProps {
  boot: BootAddress;
  // Decided once, when the script loads.
  desktop: boolean;
  // GET /me as sent just before the root first renders (askWhoIsSignedIn); the first check takes its answer.
  firstCheck?: Promise<Me>;
  // its answer, where it had come before the root first renders: the root starts on the screen it calls for
  firstAnswer?: FirstAnswer;
}

interface ReviewTarget {
  id: string;
  title: string;
}

const MIREL_STATE = { mirel: true };

function initialDocument(desktop: boolean) {
  // The embedded page's path never names a document; only the browser reads it.
  return desktop ? undefined : documentRouteOf(window.location.pathname);
}

export function App({ boot, desktop, firstCheck, firstAnswer }: AppProps) {
  const [shareToken] = useState(() => shareTokenOf(window.location.hash));
  const [invitationToken, setInvitationToken] = useState<string | undefined>(
    () => boot.invitationToken ?? invitationTokenOf(window.location.hash),
  );
  const [recoveryToken, setRecoveryToken] = useState(boot.auth?.recoveryToken);
  const [confirmed, setConfirmed] = useState(boot.auth?.confirmed ?? false);
  const [me, setMe] = useState<Me | null>(() => firstAnswer?.me ?? null);
  const [loading, setLoading] = useState(() => !firstAnswer && mayBeSignedIn(desktop));
  const [openDocument, setOpenDocument] = useState<string | undefined>(() => {
    const route = initialDocument(desktop);
    return route && !route.review ? route.documentId : undefined;
  });
  const [reviewTarget, setReviewTarget] = useState<ReviewTarget | undefined>(() => {
    const route = initialDocument(desktop);
    return route?.review ? { id: route.documentId, title: '' } : undefined;
  });
  const [workspaceId, setWorkspaceId] = useState<string | null>(null);
  const [gate] = useState(createRequestGate);

  // Only the latest GET /me applies its answer; signing out makes any in flight stale.
  const loadMe = useCallback(
    async (quiet: boolean, asked?: Promise<Me>) => {
      const isLatest = gate.begin();
      try {
        const answer = await (asked ?? apiRequest<Me>('/me'));
        if (isLatest()) setMe(answer);
      } catch {
        if (isLatest() && !quiet) setMe(null);
      } finally {
        if (isLatest()) setLoading(false);
      }
    },
    [gate],
  );

  const booted = useRef(false);
  useEffect(() => {
    if (booted.current) return;
    booted.current = true;
    if (!firstAnswer && mayBeSignedIn(desktop)) void loadMe(false, firstCheck);
  }, [desktop, loadMe, firstCheck, firstAnswer]);

  useEffect(() => {
    const onHash = () => {
      const auth = takeAuthFragment();
      if (auth?.recoveryToken) setRecoveryToken(auth.recoveryToken);
      if (auth?.confirmed) setConfirmed(true);
      const invitation = invitationTokenOf(window.location.hash);
      if (invitation) setInvitationToken(invitation);
    };
    window.addEventListener('hashchange', onHash);
    return () => window.removeEventListener('hashchange', onHash);
  }, []);

  useEffect(() => {
    if (desktop) return;
    const onPop = () => {
      const route = documentRouteOf(window.location.pathname);
      setOpenDocument(route && !route.review ? route.documentId : undefined);
      // A fragment change also pops: the same review keeps the title it was opened with.
      setReviewTarget((prev) =>
        route?.review ? (prev?.id === route.documentId ? prev : { id: route.documentId, title: '' }) : undefined,
      );
    };
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, [desktop]);

  const push = useCallback(
    (path: string) => {
      if (!desktop && window.location.pathname !== path) window.history.pushState(MIREL_STATE, '', path);
    },
    [desktop],
  );

  const onOpenDocument = useCallback(
    (id: string) => {
      setReviewTarget(undefined);
      setOpenDocument(id);
      push(documentPath(id));
    },
    [push],
  );

  const onReviewDocument = useCallback(
    (id: string, title: string) => {
      setOpenDocument(undefined);
      setReviewTarget({ id, title });
      push(documentPath(id, true));
    },
    [push],
  );

  const onBack = useCallback(() => {
    setOpenDocument(undefined);
    setReviewTarget(undefined);
    if (desktop) return;
    if ((window.history.state as { mirel?: unknown } | null)?.mirel === true) window.history.back();
    else window.history.replaceState(null, '', '/');
  }, [desktop]);

  const onSignOut = useCallback(() => {
    gate.invalidate();
    setToken(undefined);
    if (desktop) callShell('clear_session', {}).catch(() => {});
    setMe(null);
    setLoading(false);
    setOpenDocument(undefined);
    setReviewTarget(undefined);
    if (!desktop && documentRouteOf(window.location.pathname)) window.history.replaceState(null, '', '/');
  }, [desktop, gate]);

  // A sign-in that ended under an open document: sign in again, then back to it, for the same user only.
  const [returnTo, setReturnTo] = useState<{ docId: string; userId: string } | null>(null);
  const onSignInExpired = useCallback(() => {
    const userId = me?.user.id;
    if (openDocument && userId) setReturnTo({ docId: openDocument, userId });
    onSignOut();
  }, [me, openDocument, onSignOut]);
  useEffect(() => {
    if (!me || !returnTo) return;
    setReturnTo(null);
    if (me.user.id === returnTo.userId) {
      setOpenDocument(returnTo.docId);
      push(documentPath(returnTo.docId));
    }
  }, [me, returnTo, push]);

  const onChanged = useCallback(() => loadMe(true), [loadMe]);

  const signInWith = useCallback(
    (token: string | null | undefined) => {
      if (token) setToken(token);
      setLoading(true);
      void loadMe(false);
    },
    [loadMe],
  );

  const clearFragment = () => window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);

  const S = screens;
  const [name, element] = choose();
  return <ScreenMark name={name}>{element}</ScreenMark>;

  function choose(): [string, JSX.Element] {
    if (shareToken) return ['SharedDocumentViewer', <S.SharedDocumentViewer token={shareToken} />];
    if (loading) return ['boot', <div className={BOOT_CLASS}>{BOOT_TEXT}</div>];
    if (recoveryToken) {
      return [
        'PasswordResetScreen',
        <S.PasswordResetScreen
          accessToken={recoveryToken}
          onDone={() => {
            setRecoveryToken(undefined);
            window.history.replaceState(window.history.state, '', window.location.pathname);
          }}
        />,
      ];
    }
    if (invitationToken) {
      return [
        'InvitationScreen',
        <S.InvitationScreen
          key={invitationToken}
          token={invitationToken}
          signedIn={me !== null}
          onAccepted={(token, workspace) => {
            if (workspace) setWorkspaceId(workspace);
            setInvitationToken(undefined);
            clearFragment();
            signInWith(token);
          }}
          onDismiss={() => {
            setInvitationToken(undefined);
            clearFragment();
          }}
        />,
      ];
    }
    if (me) {
      if (reviewTarget) return ['ReviewPage', <S.ReviewPage key={reviewTarget.id} docId={reviewTarget.id} title={reviewTarget.title} onBack={onBack} />];
      if (openDocument) return ['EditorPage', <S.EditorPage key={openDocument} docId={openDocument} onBack={onBack} onWorkspace={setWorkspaceId} onSignInExpired={onSignInExpired} />];
      return [
        'WorkspaceBrowser',
        <S.WorkspaceBrowser
          me={me}
          workspaceId={workspaceId}
          onSelectWorkspace={setWorkspaceId}
          onOpenDocument={onOpenDocument}
          onReviewDocument={onReviewDocument}
          onSignOut={onSignOut}
          onChanged={onChanged}
        />,
      ];
    }
    return [
      'SignInScreen',
      <S.SignInScreen
        confirmed={confirmed}
        initialMode={isSignupAddress(window.location) ? 'signup' : 'login'}
        onAuthenticated={(token) => {
          setConfirmed(false);
          if (isSignupAddress(window.location)) window.history.replaceState(window.history.state, '', '/');
          signInWith(token);
        }}
      />,
    ];
  }
}

// Names the shown screen on the root element, for tests and the log; adds no box.
function ScreenMark({ name, children }: { name: string; children: JSX.Element }) {
  useEffect(() => {
    document.documentElement.dataset.screen = name;
  }, [name]);
  return children;
}
