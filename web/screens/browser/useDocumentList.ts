import { useCallback, useEffect, useRef, useState } from 'react';
import { apiPath, apiRequest } from '@/services/api';
import { appendPage, documentsPath, mergeFirstPage, type DocumentEntry, type Label, type ListFilters, type Member } from './listing';

interface ListAnswer {
  documents: DocumentEntry[];
  nextCursor?: string | null;
  total?: number;
}

const SEARCH_DELAY_MS = 250;

export interface DocumentList {
  documents: DocumentEntry[];
  labels: Label[];
  members: Member[];
  /** A load of the first page is under way (the rows shown stay until it answers). */
  loading: boolean;
  /** Nothing of this workspace has been shown yet and its first list is on its way: the rows shown, if any, are not its own. */
  loadingFirst: boolean;
  loadingMore: boolean;
  total: number;
  nextCursor: string | null;
  /** A load of the first page; a silent one merges instead of replacing. */
  load: (silent: boolean) => Promise<void>;
  loadMore: () => Promise<void>;
}

/**
 * The selected workspace's documents under the current search and filters.
 * Loads overlap freely; a counter and the request path decide which answer
 * is applied, so a newer non-silent load always wins. A reload keeps the rows
 * it replaces in view until its answer comes.
 */
export function useDocumentList(workspaceId: string | null, filters: ListFilters): DocumentList {
  const [documents, setDocuments] = useState<DocumentEntry[]>([]);
  const [labels, setLabels] = useState<Label[]>([]);
  const [members, setMembers] = useState<Member[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [total, setTotal] = useState(0);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  // whose rows `documents` holds, and which workspace's list has last been asked for to the end
  const [shownFor, setShownFor] = useState<string | null>(null);
  const [triedFor, setTriedFor] = useState<string | null>(null);

  const counter = useRef(0);
  const moreRunning = useRef(false);
  const current = useRef({ workspaceId, filters });
  current.current = { workspaceId, filters };
  const shown = useRef<DocumentEntry[]>([]);
  shown.current = documents;
  const cursorRef = useRef<string | null>(null);
  cursorRef.current = nextCursor;

  const load = useCallback(async (silent: boolean) => {
    const ws = current.current.workspaceId;
    if (!ws) return;
    const mine = silent ? counter.current : ++counter.current;
    const path = documentsPath(ws, current.current.filters);
    if (!silent) setLoading(true);
    const base = apiPath`/workspaces/${ws}`;
    try {
      const [list, labelAnswer, memberAnswer] = await Promise.all([
        apiRequest<ListAnswer>(path),
        apiRequest<{ labels: Label[] }>(`${base}/labels`),
        apiRequest<{ members: Member[] }>(`${base}/members`),
      ]);
      if (counter.current !== mine) return;
      const now = current.current;
      if (silent && (!now.workspaceId || documentsPath(now.workspaceId, now.filters) !== path)) return;
      const page = Array.isArray(list?.documents) ? list.documents : [];
      if (silent) {
        setDocuments((prev) => mergeFirstPage(prev, page));
      } else {
        setDocuments(page);
        setNextCursor(list.nextCursor ?? null);
        setShownFor(ws);
      }
      setTotal(typeof list.total === 'number' ? list.total : page.length);
      setLabels(Array.isArray(labelAnswer?.labels) ? labelAnswer.labels : []);
      setMembers(Array.isArray(memberAnswer?.members) ? memberAnswer.members : []);
    } finally {
      if (!silent && counter.current === mine) {
        setLoading(false);
        setTriedFor(ws);
      }
    }
  }, []);

  const loadMore = useCallback(async () => {
    const ws = current.current.workspaceId;
    const cursor = cursorRef.current;
    if (!ws || !cursor || moreRunning.current) return;
    moreRunning.current = true;
    setLoadingMore(true);
    const mine = counter.current;
    const basePath = documentsPath(ws, current.current.filters);
    try {
      const list = await apiRequest<ListAnswer>(documentsPath(ws, current.current.filters, cursor));
      // A page of an older list must not be appended to a newer one.
      const now = current.current;
      if (counter.current !== mine || !now.workspaceId || documentsPath(now.workspaceId, now.filters) !== basePath) return;
      setDocuments((prev) => appendPage(prev, Array.isArray(list?.documents) ? list.documents : []));
      setNextCursor(list.nextCursor ?? null);
    } finally {
      moreRunning.current = false;
      setLoadingMore(false);
    }
  }, []);

  const { search, status, label, writer, editor } = filters;
  useEffect(() => {
    if (!workspaceId) {
      setLoading(false);
      return;
    }
    if (search === '') {
      void load(false);
      return;
    }
    const timer = setTimeout(() => void load(false), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [workspaceId, search, status, label, writer, editor, load]);

  // from the first render for a newly selected workspace, before its load has begun
  const loadingFirst = workspaceId !== null && shownFor !== workspaceId && (loading || triedFor !== workspaceId);
  return { documents, labels, members, loading, loadingFirst, loadingMore, total, nextCursor, load, loadMore };
}
