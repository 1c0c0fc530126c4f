import { useCallback, useEffect, useRef, useState } from 'react';
import { Loader2, RotateCcw, Trash2 } from 'lucide-react';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { useNow } from '@/hooks/useNow';
import { apiPath, apiRequest } from '@/services/api';
import { Button } from '@/ui/button';
import { useFocusStaysNear } from '@/ui/focus-fallback';
import { utcMinute } from '@/services/days';
import { BIN_PAGE, destroyQuestion, emptyBinText, retentionOf, timeLeft, waitingText } from './binText';
import { rememberRetention } from './retention';

export interface BinDocument {
  id: string;
  number?: number | null;
  title?: string;
  deletedByName?: string;
  deletedAt?: string;
  purgesAt?: string;
}

interface BinAnswer {
  documents?: unknown;
  nextCursor?: unknown;
  total?: unknown;
  canEmpty?: unknown;
  canRestore?: unknown;
  retentionDays?: unknown;
}

function documentsOf(answer: BinAnswer): BinDocument[] {
  const list = Array.isArray(answer.documents) ? answer.documents : [];
  return list.filter((d): d is BinDocument => !!d && typeof d === 'object' && typeof (d as BinDocument).id === 'string');
}
const cursorOf = (a: BinAnswer) => (typeof a.nextCursor === 'string' && a.nextCursor ? a.nextCursor : null);

export interface BinViewProps {
  workspaceId: string;
  onChanged: () => Promise<void> | void;
  onRetention?: (days: number | undefined) => void;
}

export function BinView({ workspaceId, onChanged, onRetention }: BinViewProps) {
  const [answer, setAnswer] = useState<BinAnswer | null>(null);
  const [documents, setDocuments] = useState<BinDocument[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [total, setTotal] = useState(0);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const begin = useLatestRequest();
  const busyRef = useRef<string | null>(null);
  const moreRunning = useRef(false);
  // Bumped by each first-page load; a page of "more" belongs to the load it extends.
  const generation = useRef(0);
  // Re-drawn every minute; the time is read at drawing, so fresh rows count from now.
  useNow(true, 60_000);
  const now = Date.now();
  const base = apiPath`/workspaces/${workspaceId}/bin`;
  const retentionRef = useRef(onRetention);
  retentionRef.current = onRetention;

  const load = useCallback(async () => {
    const isLatest = begin();
    setLoading(true);
    try {
      const a = await apiRequest<BinAnswer>(`${base}?limit=${BIN_PAGE}`);
      if (!isLatest()) return;
      const answerObject = a && typeof a === 'object' ? a : {};
      const docs = documentsOf(answerObject);
      generation.current++;
      setAnswer(answerObject);
      setDocuments(docs);
      setNextCursor(cursorOf(answerObject));
      setTotal(typeof answerObject.total === 'number' ? answerObject.total : docs.length);
      setError(null);
      rememberRetention(answerObject.retentionDays);
      retentionRef.current?.(retentionOf(answerObject.retentionDays));
    } catch {
      if (isLatest()) setError('Could not open the bin.');
    } finally {
      if (isLatest()) setLoading(false);
    }
  }, [base, begin]);

  useEffect(() => {
    setAnswer(null);
    setDocuments([]);
    setConfirming(false);
    void load();
  }, [load]);

  const more = async () => {
    if (!nextCursor || moreRunning.current) return;
    moreRunning.current = true;
    setLoadingMore(true);
    const mine = generation.current;
    try {
      const a = await apiRequest<BinAnswer>(`${base}?limit=${BIN_PAGE}&cursor=${encodeURIComponent(nextCursor)}`);
      if (generation.current !== mine) return;
      const page = documentsOf(a && typeof a === 'object' ? a : {});
      setDocuments((shown) => {
        const seen = new Set(shown.map((d) => d.id));
        return [...shown, ...page.filter((d) => !seen.has(d.id))];
      });
      setNextCursor(cursorOf(a ?? {}));
    } catch {
      setError('Could not read any more of the bin.');
    } finally {
      moreRunning.current = false;
      setLoadingMore(false);
    }
  };

  const claim = (what: string) => {
    if (busyRef.current) return false;
    busyRef.current = what;
    setBusy(what);
    return true;
  };
  const release = () => {
    busyRef.current = null;
    setBusy(null);
  };

  const restore = async (doc: BinDocument) => {
    if (!claim(doc.id)) return;
    try {
      await apiRequest(apiPath`/documents/${doc.id}/restore`, { method: 'POST' });
    } catch {
      setError('Could not restore that document.');
      release();
      return;
    }
    void load();
    try {
      await onChanged();
    } catch {
      /* restored all the same; the list catches up on its next load */
    }
    release();
  };

  const askToEmpty = () => {
    setConfirming(true);
    // The question names the count as the server has it now.
    void load();
  };

  const empty = async () => {
    if (!claim('all')) return;
    try {
      await apiRequest(base, { method: 'DELETE' });
      setConfirming(false);
      void load();
    } catch {
      setError('Could not empty the bin.');
    } finally {
      release();
    }
  };

  // a restored document leaves the list: its Restore button's focus goes to the next one
  const keepFocus = useFocusStaysNear(documents);

  if (!answer && loading) {
    return (
      <p className="flex items-center gap-2 py-10 text-sm text-muted-foreground" data-testid="bin-opening">
        <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
        Opening the bin…
      </p>
    );
  }

  const canEmpty = answer?.canEmpty === true;
  const canRestore = answer?.canRestore === true;
  const shown = documents.length;
  return (
    <div className="space-y-3" data-testid="bin-view" onFocus={keepFocus}>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
      {shown > 0 && (
        <div className="flex min-h-9 flex-wrap items-center justify-between gap-2">
          <p className="text-sm text-muted-foreground" data-testid="bin-count">
            {waitingText(total, shown)}
          </p>
          {canEmpty &&
            (confirming ? (
              <div className="flex flex-wrap items-center gap-2" data-testid="empty-question">
                <span className="text-sm">{destroyQuestion(total)}</span>
                <Button variant="destructive" size="sm" busy={busy !== null || loading} onClick={() => void empty()}>
                  {busy === 'all' ? 'Destroying…' : 'Destroy them'}
                </Button>
                <Button variant="ghost" size="sm" onClick={() => setConfirming(false)}>
                  Cancel
                </Button>
              </div>
            ) : (
              <Button variant="outline" size="sm" onClick={askToEmpty}>
                <Trash2 aria-hidden />
                Empty the bin
              </Button>
            ))}
        </div>
      )}
      {!answer ? (
        // nothing was read, so nothing can be said about what the bin holds
        <Button variant="outline" size="sm" busy={loading} onClick={() => void load()}>
          <RotateCcw aria-hidden />
          Try again
        </Button>
      ) : shown === 0 ? (
        <p className="py-6 text-sm text-muted-foreground">{emptyBinText(retentionOf(answer.retentionDays))}</p>
      ) : (
        <ul className="divide-y rounded-md border" data-testid="bin-list">
          {documents.map((d) => (
            <li key={d.id} className="flex items-center gap-4 px-4 py-3" data-bin-id={d.id}>
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">
                  {typeof d.number === 'number' && <span className="mr-1.5 text-xs tabular-nums text-muted-foreground">#{d.number}</span>}
                  {typeof d.title === 'string' && d.title ? d.title : 'Untitled'}
                </p>
                <p className="truncate text-xs text-muted-foreground">
                  Deleted by {typeof d.deletedByName === 'string' && d.deletedByName ? d.deletedByName : 'a former member'} · {utcMinute(d.deletedAt)}
                </p>
              </div>
              <span className="shrink-0 text-xs text-muted-foreground" data-testid="time-left">
                {timeLeft(d.purgesAt, now)}
              </span>
              {canRestore && (
                // one change of the bin at a time: the others wait, visibly
                <Button variant="outline" size="sm" busy={busy !== null} onClick={() => void restore(d)}>
                  <RotateCcw aria-hidden />
                  Restore
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      {nextCursor && (
        <div className="flex items-center justify-center gap-2 pt-2">
          <Button variant="outline" size="sm" busy={loadingMore} onClick={() => void more()}>
            {loadingMore ? 'Loading…' : `Show ${BIN_PAGE} more`}
          </Button>
          <span className="text-sm text-muted-foreground">({Math.max(0, total - shown)} left)</span>
        </div>
      )}
    </div>
  );
}
