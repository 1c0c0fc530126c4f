import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { MutableRefObject } from 'react';
import { apiRequest } from '@/services/api';
import { envelopeSigningText } from '@/services/canonical';
import { sha256Hex, signPayload } from '@/services/crypto';
import { webLog } from '@/services/log';
import { DocumentSession } from './documentSession';
import type { SessionDeps, SessionEditor, SessionStatus, SessionView } from './documentSession';
import { openSyncTransport } from './transport';
import type { EditorState } from '@tiptap/pm/state';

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
const noSubscribe = () => noop;

// Saving and saved alternate on every key; only the save indicator tells them apart.
export type LinkStatus = Exclude<SessionStatus, 'pending'>;
const linkOf = (status: SessionStatus): LinkStatus => (status === 'pending' ? 'synced' : status);

// What the page renders from: the session's view without the per-key status flip.
export type PageView = Omit<SessionView, 'status'> & { link: LinkStatus };

function sameButStatus(a: SessionView, b: SessionView): boolean {
  for (const key of Object.keys(b) as Array<keyof SessionView>) {
    if (key !== 'status' && a[key] !== b[key]) return false;
  }
  return true;
}

// A snapshot that stays the same object while only saving/saved changes.
function pageSnapshotOf(getView: () => SessionView): () => PageView {
  let lastView: SessionView | null = null;
  let lastPage: PageView | null = null;
  return () => {
    const view = getView();
    if (view === lastView && lastPage) return lastPage;
    const link = linkOf(view.status);
    if (!lastPage || !lastView || lastPage.link !== link || !sameButStatus(lastView, view)) {
      const { status: _status, ...rest } = view;
      lastPage = { ...rest, link };
    }
    lastView = view;
    return lastPage;
  };
}

export interface SessionStatusSource {
  subscribe: (listener: () => void) => () => void;
  getStatus: () => SessionStatus;
}

export type DocumentSessionApi = PageView & {
  locked: boolean;
  statusSource: SessionStatusSource;
  flush: (next?: EditorState) => void;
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

type SessionActions = Omit<DocumentSessionApi, keyof PageView | 'locked'>;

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

  const getPage = useMemo(() => pageSnapshotOf(session?.getSnapshot ?? (() => idleView)), [session]);
  const view = useSyncExternalStore(session?.subscribe ?? noSubscribe, getPage);

  useEffect(() => {
    if (!session) return;
    const onFocus = () => session.onFocus();
    const onVisible = () => document.visibilityState === 'visible' && session.onFocus();
    const onLeave = () => {
      session.release();
      session.keepOnLeave();
    };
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

  // one set of callbacks per session, so what is handed them does not redraw for nothing
  const actions = useMemo((): SessionActions => {
    const s = session;
    return {
      statusSource: {
        subscribe: s?.subscribe ?? noSubscribe,
        getStatus: () => (s ?? null)?.getSnapshot().status ?? idleView.status,
      },
      flush: (next) => s?.flush(next),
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
  }, [session, editorRef]);

  return useMemo(() => ({ ...view, locked: view.link === 'locked', ...actions }), [view, actions]);
}
