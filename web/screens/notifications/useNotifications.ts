import { useCallback, useEffect, useRef, useState } from 'react';
import { apiRequest } from '@/services/api';
import { usePolling } from '@/hooks/usePolling';
import { useLatestRequest } from '@/hooks/useLatestRequest';

export interface Notification {
  id: string;
  kind: string;
  actor?: string | null;
  subject: string;
  count?: number;
  docId?: string | null;
  workspaceId: string;
  read: boolean;
  createdAt: string;
}

export interface Inbox {
  notifications: Notification[];
  unread: number;
  unreadByWorkspace: Record<string, number>;
  hasMore: boolean;
}

export const emptyInbox: Inbox = { notifications: [], unread: 0, unreadByWorkspace: {}, hasMore: false };

function asInbox(answer: unknown): Inbox | null {
  if (!answer || typeof answer !== 'object') return null;
  const a = answer as Partial<Inbox>;
  if (!Array.isArray(a.notifications)) return null;
  return {
    notifications: a.notifications,
    unread: typeof a.unread === 'number' ? a.unread : 0,
    unreadByWorkspace: a.unreadByWorkspace && typeof a.unreadByWorkspace === 'object' ? a.unreadByWorkspace : {},
    hasMore: a.hasMore === true,
  };
}

export interface NotificationsApi extends Inbox {
  reload: () => Promise<void>;
  markAll: () => Promise<void>;
  markOne: (id: string) => Promise<void>;
  clearAll: () => Promise<void>;
  setPaused: (paused: boolean) => void;
}

/** The signed-in person's inbox: loaded once, then polled unless paused. */
export function useNotifications(): NotificationsApi {
  const [inbox, setInbox] = useState<Inbox>(emptyInbox);
  const paused = useRef(false);
  // The latest request's answer wins, so a slow poll cannot undo a newer change.
  const begin = useLatestRequest();

  const send = useCallback(async (path: string, init?: { method: string; body?: unknown }) => {
    const isLatest = begin();
    let answer: unknown;
    try {
      answer = await apiRequest(path, init);
    } catch {
      return;
    }
    const next = asInbox(answer);
    if (next && isLatest()) setInbox(next);
  }, [begin]);

  const reload = useCallback(() => send('/notifications'), [send]);
  const markAll = useCallback(() => send('/notifications/read', { method: 'POST', body: {} }), [send]);
  const markOne = useCallback((id: string) => send('/notifications/read', { method: 'POST', body: { ids: [id] } }), [send]);
  const clearAll = useCallback(() => send('/notifications/clear', { method: 'POST' }), [send]);
  const setPaused = useCallback((p: boolean) => {
    paused.current = p;
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  usePolling(() => {
    if (!paused.current) void reload();
  });

  return { ...inbox, reload, markAll, markOne, clearAll, setPaused };
}
