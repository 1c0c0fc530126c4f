import { useCallback, useEffect, useRef, useState } from 'react';
import { Loader2 } from 'lucide-react';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { Button } from '@/ui/button';
import { DatePicker } from '@/ui/date-picker';
import { LOG_PAGE, logEntryText, logQuery, shownCountText, type LogEntry } from './logbook';
import { utcMinute } from '@/services/days';

interface LogAnswer {
  entries?: unknown;
  nextCursor?: unknown;
}

function entriesOf(answer: LogAnswer | undefined): LogEntry[] {
  const list = Array.isArray(answer?.entries) ? answer!.entries : [];
  return list.filter((e): e is LogEntry => !!e && typeof e === 'object' && typeof (e as LogEntry).id === 'string');
}
const cursorOf = (answer: LogAnswer | undefined) => (typeof answer?.nextCursor === 'string' && answer.nextCursor ? answer.nextCursor : null);

export function WorkspaceLogbook({ workspaceId }: { workspaceId: string }) {
  const [fromDay, setFromDay] = useState('');
  const [toDay, setToDay] = useState('');
  const [entries, setEntries] = useState<LogEntry[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Whether the last reading of the chosen dates failed: then an empty list says nothing.
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const begin = useLatestRequest();
  // The query that the entries shown belong to; "older" pages extend only that one.
  const shownFor = useRef<string>('');
  const moreRunning = useRef(false);

  const path = (query: string) => `${apiPath`/workspaces/${workspaceId}/log`}?${query}`;

  useEffect(() => {
    const isLatest = begin();
    const query = logQuery(fromDay, toDay);
    setLoading(true);
    apiRequest<LogAnswer>(path(query)).then(
      (answer) => {
        if (!isLatest()) return;
        shownFor.current = query;
        setEntries(entriesOf(answer));
        setNextCursor(cursorOf(answer));
        setError(null);
        setFailed(false);
        setLoading(false);
      },
      () => {
        if (!isLatest()) return;
        setError('Could not read the log.');
        setFailed(true);
        setLoading(false);
      },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `path` is rebuilt each render from workspaceId, which is listed; `attempt` is a retry
  }, [workspaceId, fromDay, toDay, begin, attempt]);

  const older = useCallback(async () => {
    if (!nextCursor || moreRunning.current) return;
    moreRunning.current = true;
    setLoadingMore(true);
    const base = shownFor.current;
    try {
      const answer = await apiRequest<LogAnswer>(path(logQuery(fromDay, toDay, nextCursor)));
      if (shownFor.current !== base || logQuery(fromDay, toDay) !== base) return;
      setEntries((shown) => {
        const seen = new Set(shown.map((e) => e.id));
        return [...shown, ...entriesOf(answer).filter((e) => !seen.has(e.id))];
      });
      setNextCursor(cursorOf(answer));
    } catch {
      setError('Could not read any more.');
    } finally {
      moreRunning.current = false;
      setLoadingMore(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `path` is rebuilt each render from workspaceId, which is listed
  }, [nextCursor, fromDay, toDay, workspaceId]);

  return (
    <div className="space-y-3" data-testid="logbook">
      <div className="flex flex-wrap items-end gap-3">
        <div className="space-y-1">
          <span className="text-xs text-muted-foreground">From</span>
          <DatePicker
            aria-label="Log starts"
            className="w-40"
            value={fromDay}
            onChange={(day) => {
              setFromDay(day);
              // The range never runs backwards.
              if (day && toDay && toDay < day) setToDay('');
            }}
          />
        </div>
        <div className="space-y-1">
          <span className="text-xs text-muted-foreground">To</span>
          <DatePicker aria-label="Log ends" className="w-40" value={toDay} min={fromDay || undefined} onChange={setToDay} />
        </div>
        {(fromDay || toDay) && (
          <Button
            variant="ghost"
            size="sm"
            onClick={() => {
              setFromDay('');
              setToDay('');
            }}
          >
            Clear
          </Button>
        )}
      </div>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
      {entries.length === 0 ? (
        loading ? (
          <p className="flex items-center gap-2 py-6 text-sm text-muted-foreground">
            <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
            Reading the log…
          </p>
        ) : failed ? (
          <Button variant="outline" size="sm" onClick={() => setAttempt((n) => n + 1)}>
            Try again
          </Button>
        ) : (
          <p className="py-6 text-sm text-muted-foreground">{fromDay || toDay ? 'Nothing happened in those dates.' : 'Nothing recorded yet.'}</p>
        )
      ) : (
        <>
          <ul className="scroll-slim max-h-[22rem] divide-y overflow-y-auto rounded-md border" data-testid="log-entries">
            {entries.map((e) => (
              <li key={e.id} className="flex items-baseline gap-3 px-3 py-2 text-sm">
                <span className="min-w-0 flex-1">
                  <span className="font-medium">{typeof e.actorName === 'string' ? e.actorName : ''}</span>{' '}
                  <span className="text-muted-foreground">{logEntryText(e.action, e.meta)}</span>
                </span>
                <span className="shrink-0 text-xs tabular-nums text-muted-foreground">{utcMinute(e.createdAt)}</span>
              </li>
            ))}
          </ul>
          <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
            <span data-testid="log-count">{shownCountText(entries.length, !nextCursor)}</span>
            {nextCursor && (
              <Button variant="outline" size="sm" busy={loadingMore} onClick={() => void older()}>
                {loadingMore ? 'Loading…' : `Show ${LOG_PAGE} older`}
              </Button>
            )}
          </div>
        </>
      )}
    </div>
  );
}
