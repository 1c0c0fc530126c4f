import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { MutableRefObject } from 'react';
import { apiRequest } from '@/services/api';
import { envelopeSigningText } from '@/services/canonical';
import { sha256Hex, signPayload } from '@/services/crypto';
import { webLog } from '@/services/log';
import { DocumentSession } from './documentSession';
import type { SessionDeps, SessionEditor, SessionView } from './documentSession';
import { openSyncTransport } from './transport';

export const liveSessionDeps: SessionDeps = {
  apiRequest,
  openTransport: openSyncTransport,
  signPayload,
  envelopeSigningText,
  sha256Hex,
  webLog,
  storage: typeof window !== 'undefined' ? safeLocalStorage() : null,
};

function safeLocalStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const idleView: SessionView = new DocumentSession('', '', liveSessionDeps).view;
const noop = () => {};

export type DocumentSessionApi = SessionView & {
  locked: boolean;
  flush: () => void;
  reportIntegrity: DocumentSession['reportIntegrity'];
  sendKeyStream: DocumentSession['sendKeyStream'];
  sendAwareness: DocumentSession['sendAwareness'];
  patchDocument: DocumentSession['patchDocument'];
  refreshFromSnapshot: () => void;
  retry: () => void;
  requestEdit: () => void;
  respondToRequest: (accept: boolean) => void;
  claimEdit: () => void;
  forceEdit: () => void;
  clearTakeoverResult: () => void;
  dismissUnsent: (id?: number) => void;
  putBack: (id: number) => boolean;
  attachEditor: (editor: SessionEditor | null, key: string) => void;
};

export function useDocumentSession(
  docId: string,
  editorRef: MutableRefObject<SessionEditor | null>,
  clientID: string,
  deps: SessionDeps = liveSessionDeps,
): DocumentSessionApi {
  const counter = useRef({ seq: 0 });
  const [session, setSession] = useState<DocumentSession | null>(null);

  useEffect(() => {
    const s = new DocumentSession(docId, clientID, deps, counter.current);
    setSession(s);
    s.start();
    return () => s.dispose();
    // one session object per document for the page's life; the counter spans them
  }, [docId, clientID, deps]);

  const view = useSyncExternalStore(session?.subscribe ?? (() => noop), session?.getSnapshot ?? (() => idleView));

  useEffect(() => {
    if (!session) return;
    const onFocus = () => session.onFocus();
    const onVisible = () => document.visibilityState === 'visible' && session.onFocus();
    const onLeave = () => session.release();
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', onVisible);
    window.addEventListener('beforeunload', onLeave);
    window.addEventListener('pagehide', onLeave);
    return () => {
      window.removeEventListener('focus', onFocus);
      document.removeEventListener('visibilitychange', onVisible);
      window.removeEventListener('beforeunload', onLeave);
      window.removeEventListener('pagehide', onLeave);
    };
  }, [session]);

  const s = session;
  return {
    ...view,
    locked: view.status === 'locked',
    flush: () => s?.flush(),
    reportIntegrity: (flag) => s?.reportIntegrity(flag),
    sendKeyStream: (events) => s?.sendKeyStream(events),
    sendAwareness: (anchor, head) => s?.sendAwareness(anchor, head),
    patchDocument: (fields) => s?.patchDocument(fields),
    refreshFromSnapshot: () => s?.refreshFromSnapshot(),
    retry: () => s?.retry(),
    requestEdit: () => s?.requestEdit(),
    respondToRequest: (accept) => s?.respondToRequest(accept),
    claimEdit: () => s?.claimEdit(),
    forceEdit: () => s?.forceEdit(),
    clearTakeoverResult: () => s?.clearTakeoverResult(),
    dismissUnsent: (id) => s?.dismissUnsent(id),
    putBack: (id) => s?.putBack(id) ?? false,
    attachEditor: (editor, key) => {
      editorRef.current = editor;
      s?.attachEditor(editor, key);
    },
  };
}
