import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { History, PanelRightClose, RotateCcw, Undo2 } from 'lucide-react';
import { ToolbarTip } from '@/ui/toolbar-button';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { requestBody, restoreSchema } from '@/contract';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { noVersions, readVersions, versionAuthorsLine, versionTimeLabel } from './versions';
import type { VersionEntry, VersionList } from './versions';
import { dropPreviewEditor, preparePreviewEditor } from './previewEditors';
import { askForVersionList, versionListFor } from './listRequest';

export interface VersionHistoryPanelProps {
  docId: string;
  canEdit: boolean;
  previewVersion: number | null;
  onPreview: (version: number | null, doc: unknown) => void;
  onRestored: () => void;
  onClose: () => void;
}

const prepareDelayMs = 100;

export function VersionHistoryPanel({ docId, canEdit, previewVersion, onPreview, onRestored, onClose }: VersionHistoryPanelProps) {
  const [versions, setVersions] = useState<VersionList>(noVersions);
  const [current, setCurrent] = useState<number | null>(null);
  const [restoring, setRestoring] = useState(false);
  const restoringRef = useRef(false);
  const [error, setError] = useState<string | null>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const beginList = useLatestRequest();
  const beginVersion = useLatestRequest();

  const load = useCallback(
    async (asked: Promise<unknown>) => {
      const isLatest = beginList();
      try {
        const answer = readVersions(await asked);
        if (!isLatest()) return;
        setVersions(answer.versions);
        setCurrent(answer.current);
      } catch {
        if (isLatest()) setError('Could not load history.');
      }
    },
    [beginList],
  );

  useEffect(() => {
    void load(versionListFor(docId));
  }, [docId, load]);

  // Once the list is drawn, and again after each preview, the editor a preview
  // needs is built, ready for the next row chosen: a moment after the frame that
  // shows the list or the text, out of the way of the work that follows it.
  const listed = versions.length > 0;
  const previewing = previewVersion !== null;
  useEffect(() => {
    if (!listed || previewing) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => preparePreviewEditor(docId), prepareDelayMs);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [listed, previewing, docId]);
  useEffect(() => dropPreviewEditor, []);

  const choose = async (v: VersionEntry) => {
    if (v.version === previewVersion) {
      beginVersion();
      onPreview(null, null);
      return;
    }
    setError(null);
    const isLatest = beginVersion();
    try {
      const answer = await apiRequest<{ doc?: unknown }>(`${apiPath`/docs/${docId}/at`}?version=${v.version}`);
      if (isLatest()) onPreview(v.version, answer?.doc ?? null);
    } catch {
      if (isLatest()) setError('Could not load that version.');
    }
  };

  const restore = async (v: VersionEntry) => {
    if (restoringRef.current) return;
    restoringRef.current = true;
    setRestoring(true);
    setError(null);
    try {
      await apiRequest(apiPath`/docs/${docId}/restore`, { method: 'POST', body: requestBody(restoreSchema, { version: v.version }) });
      onPreview(null, null);
      onRestored();
      void load(askForVersionList(docId));
    } catch {
      setError('Restore failed.');
    } finally {
      restoringRef.current = false;
      setRestoring(false);
    }
  };

  // the rows keep their callbacks from one draw to the next, so a row redraws only when its own version's state changes
  const latest = useRef({ choose, restore });
  latest.current = { choose, restore };
  const onChoose = useCallback((v: VersionEntry) => void latest.current.choose(v), []);
  const onRestore = useCallback((v: VersionEntry) => void latest.current.restore(v), []);

  return (
    <aside className="flex w-72 shrink-0 flex-col border-l bg-background" data-version-panel aria-label="Version history">
      <div className="flex h-11 shrink-0 items-center justify-between border-b px-3">
        <h2 className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">Version history</h2>
        <ToolbarTip label="Hide history">
          <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Hide history" onClick={onClose}>
            <PanelRightClose aria-hidden />
          </Button>
        </ToolbarTip>
      </div>
      {previewVersion !== null ? (
        <p className="shrink-0 border-b bg-warning/10 px-3 py-2 text-xs text-warning-foreground" data-preview-note>
          {`Showing version ${previewVersion}. Nothing has changed yet - restore it, or press Escape to go back to the current draft.`}
        </p>
      ) : null}
      <div ref={setScroller} className="scroll-slim min-h-0 flex-1 overflow-y-auto p-2">
        {/* in place while the list loads, so the rows in view are known before the list comes */}
        <VersionRows
          versions={versions}
          current={current}
          previewVersion={previewVersion}
          canEdit={canEdit}
          restoring={restoring}
          scroller={scroller}
          onChoose={onChoose}
          onRestore={onRestore}
        />
        {versions.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-4 py-10 text-center text-sm text-muted-foreground" data-versions-empty>
            <History className="h-6 w-6" aria-hidden />
            <span>Versions appear here as the document is written.</span>
          </div>
        ) : null}
        {error ? (
          <p role="alert" className="mt-2 px-2 text-xs text-destructive">
            {error}
          </p>
        ) : null}
        <p className="mt-3 px-2 text-xs text-muted-foreground">
          Restoring does not erase anything. The restore is recorded as its own entry, so earlier versions stay reachable.
        </p>
      </div>
    </aside>
  );
}

// Heights of a row's slot (the row and the gap below it) and of the restore button
// under the previewed row, as the rows' classes draw them.
const rowSlot = 60;
const restoreExtra = 42;
// rows drawn above and below those in view, so a quick scroll shows no gap
const overscan = 8;

interface VersionRowsProps {
  versions: VersionList;
  current: number | null;
  previewVersion: number | null;
  canEdit: boolean;
  restoring: boolean;
  scroller: HTMLElement | null;
  onChoose: (v: VersionEntry) => void;
  onRestore: (v: VersionEntry) => void;
}

// Only the rows in view are drawn; the list keeps the height of every row, so each
// version is reached by scrolling.
function VersionRows({ versions, current, previewVersion, canEdit, restoring, scroller, onChoose, onRestore }: VersionRowsProps) {
  const list = useRef<HTMLUListElement>(null);
  const [view, setView] = useState({ top: 0, height: 800 });
  useLayoutEffect(() => {
    if (!scroller) return;
    const measure = () => {
      // where the list starts within the scrolled content
      const offset = list.current ? list.current.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop : 0;
      const next = { top: scroller.scrollTop - offset, height: scroller.clientHeight };
      setView((v) => (v.top === next.top && v.height === next.height ? v : next));
    };
    measure();
    scroller.addEventListener('scroll', measure, { passive: true });
    const resize = new ResizeObserver(measure);
    resize.observe(scroller);
    return () => {
      scroller.removeEventListener('scroll', measure);
      resize.disconnect();
    };
  }, [scroller]);
  const previewIndex = useMemo(() => (previewVersion === null ? -1 : versions.indexOf(previewVersion)), [versions, previewVersion]);
  const extraAt = previewIndex >= 0 && canEdit && previewVersion !== current ? previewIndex : -1;
  const topOf = (i: number) => i * rowSlot + (extraAt >= 0 && i > extraAt ? restoreExtra : 0);
  const total = topOf(versions.length) + (extraAt === versions.length - 1 ? restoreExtra : 0);
  const indexAt = (y: number) => {
    const plain = Math.floor(y / rowSlot);
    return extraAt >= 0 && plain > extraAt ? Math.floor((y - restoreExtra) / rowSlot) : plain;
  };
  const first = Math.max(0, indexAt(Math.max(0, view.top)) - overscan);
  const last = Math.min(versions.length, indexAt(Math.max(0, view.top + view.height)) + overscan + 1);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the times are told against a clock read afresh for each new list
  const now = useMemo(() => new Date(), [versions]);
  const rows = [];
  for (let i = first; i < last; i++) {
    const v = versions.entry(i);
    rows.push(
      <VersionRow
        key={v.version}
        v={v}
        top={topOf(i)}
        now={now}
        isCurrent={v.version === current}
        previewed={v.version === previewVersion}
        canRestore={canEdit && v.version !== current}
        restoring={restoring}
        onChoose={onChoose}
        onRestore={onRestore}
      />,
    );
  }
  return (
    <ul ref={list} className="relative" style={{ height: total }} aria-hidden={versions.length === 0 || undefined}>
      {rows}
    </ul>
  );
}

interface VersionRowProps {
  v: VersionEntry;
  top: number;
  now: Date;
  isCurrent: boolean;
  previewed: boolean;
  canRestore: boolean;
  restoring: boolean;
  onChoose: (v: VersionEntry) => void;
  onRestore: (v: VersionEntry) => void;
}

const VersionRow = memo(function VersionRow({ v, top, now, isCurrent, previewed, canRestore, restoring, onChoose, onRestore }: VersionRowProps) {
  return (
    <li
      data-version={v.version}
      style={{ top }}
      className={cn('absolute inset-x-0 rounded-md transition-colors hover:bg-accent', previewed && 'bg-accent ring-1 ring-primary/40')}
    >
      <button
        type="button"
        aria-current={previewed ? 'true' : undefined}
        onClick={() => onChoose(v)}
        className="block h-14 w-full overflow-hidden rounded-md px-2.5 py-2 text-left text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
      >
        <span className="flex h-[1.375rem] items-center gap-1.5 overflow-hidden">
          <span className="font-medium tabular-nums">{versionTimeLabel(v.at, now)}</span>
          {isCurrent ? <Badge variant="secondary">Current</Badge> : null}
          {v.restore ? (
            <Badge variant="warning" className="gap-1">
              <Undo2 className="h-3 w-3" aria-hidden />
              Restored
            </Badge>
          ) : null}
        </span>
        <span className="mt-0.5 block truncate text-xs text-muted-foreground">{versionAuthorsLine(v)}</span>
      </button>
      {previewed && canRestore ? (
        <div className="h-[2.625rem] px-2.5 pb-2.5">
          <Button type="button" size="sm" className="w-full gap-1.5" busy={restoring} onClick={() => onRestore(v)}>
            <RotateCcw aria-hidden />
            Restore this version
          </Button>
        </div>
      ) : null}
    </li>
  );
});
