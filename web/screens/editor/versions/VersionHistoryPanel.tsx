import { useCallback, useEffect, useRef, useState } from 'react';
import { History, PanelRightClose, RotateCcw, Undo2 } from 'lucide-react';
import { ToolbarTip } from '@/editor/toolbar/ToolbarButton';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { requestBody, restoreSchema } from '@/contract';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { readVersions, versionAuthorsLine, versionTimeLabel } from './versions';
import type { VersionEntry } from './versions';

export interface VersionHistoryPanelProps {
  docId: string;
  canEdit: boolean;
  previewVersion: number | null;
  onPreview: (version: number | null, doc: unknown) => void;
  onRestored: () => void;
  onClose: () => void;
}

export function VersionHistoryPanel({ docId, canEdit, previewVersion, onPreview, onRestored, onClose }: VersionHistoryPanelProps) {
  const [versions, setVersions] = useState<VersionEntry[]>([]);
  const [current, setCurrent] = useState<number | null>(null);
  const [restoring, setRestoring] = useState(false);
  const restoringRef = useRef(false);
  const [error, setError] = useState<string | null>(null);
  const beginList = useLatestRequest();
  const beginVersion = useLatestRequest();

  const load = useCallback(async () => {
    const isLatest = beginList();
    try {
      const answer = readVersions(await apiRequest(apiPath`/docs/${docId}/versions`));
      if (!isLatest()) return;
      setVersions(answer.versions);
      setCurrent(answer.current);
    } catch {
      if (isLatest()) setError('Could not load history.');
    }
  }, [docId, beginList]);

  useEffect(() => {
    void load();
  }, [load]);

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
      void load();
    } catch {
      setError('Restore failed.');
    } finally {
      restoringRef.current = false;
      setRestoring(false);
    }
  };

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
      <div className="scroll-slim min-h-0 flex-1 overflow-y-auto p-2">
        {versions.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-4 py-10 text-center text-sm text-muted-foreground" data-versions-empty>
            <History className="h-6 w-6" aria-hidden />
            <span>Versions appear here as the document is written.</span>
          </div>
        ) : (
          <ul className="grid gap-1">
            {versions.map((v) => {
              const previewed = v.version === previewVersion;
              return (
                <li
                  key={v.version}
                  data-version={v.version}
                  className={cn('rounded-md transition-colors hover:bg-accent', previewed && 'bg-accent ring-1 ring-primary/40')}
                >
                  <button
                    type="button"
                    aria-current={previewed ? 'true' : undefined}
                    onClick={() => void choose(v)}
                    className="block w-full rounded-md px-2.5 py-2 text-left text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
                  >
                    <span className="flex flex-wrap items-center gap-1.5">
                      <span className="font-medium tabular-nums">{versionTimeLabel(v.at)}</span>
                      {v.version === current ? <Badge variant="secondary">Current</Badge> : null}
                      {v.restore ? (
                        <Badge variant="warning" className="gap-1">
                          <Undo2 className="h-3 w-3" aria-hidden />
                          Restored
                        </Badge>
                      ) : null}
                    </span>
                    <span className="mt-0.5 block truncate text-xs text-muted-foreground">{versionAuthorsLine(v)}</span>
                  </button>
                  {previewed && canEdit && v.version !== current ? (
                    <div className="px-2.5 pb-2.5">
                      <Button type="button" size="sm" className="w-full gap-1.5" disabled={restoring} onClick={() => void restore(v)}>
                        <RotateCcw aria-hidden />
                        Restore this version
                      </Button>
                    </div>
                  ) : null}
                </li>
              );
            })}
          </ul>
        )}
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
