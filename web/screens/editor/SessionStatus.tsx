import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { ArrowLeft, Check, CloudOff, LoaderCircle, RefreshCw, WifiOff } from 'lucide-react';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import type { SessionStatus } from '@/session/documentSession';
import type { SessionStatusSource } from '@/session/useDocumentSession';

const indicator: Record<SessionStatus, { label: string; Icon: typeof Check; tone: string; spin?: boolean }> = {
  connecting: { label: 'Connecting', Icon: LoaderCircle, tone: 'text-muted-foreground', spin: true },
  synced: { label: 'Saved', Icon: Check, tone: 'text-success' },
  pending: { label: 'Saving', Icon: LoaderCircle, tone: 'text-muted-foreground', spin: true },
  reconnecting: { label: 'Reconnecting', Icon: RefreshCw, tone: 'text-warning' },
  locked: { label: 'Offline', Icon: CloudOff, tone: 'text-destructive' },
};

// `still` holds the icon at rest. The icon's box clips it: a turning icon whose
// bounds are unknown would otherwise put everything drawn after it on layers of
// their own, and the whole document would be drawn again as it starts and stops.
export function SaveIndicator({ status, still = false }: { status: SessionStatus; still?: boolean }) {
  const { label, Icon, tone, spin } = indicator[status];
  return (
    <span className={cn('inline-flex items-center gap-1 text-xs font-medium', tone)} data-status={status} data-save-status={status} aria-live="polite">
      <span className="inline-flex overflow-hidden" aria-hidden>
        <Icon className={cn('h-3.5 w-3.5', spin && !still && 'animate-spin')} aria-hidden />
      </span>
      {/* as wide as "Saving" in both states of a key: the header is not laid out again twice a key */}
      <span className="np-save-label">
        <span>{label}</span>
      </span>
    </span>
  );
}

// Text typed here waits for editing to come back from the writer's other window:
// nothing of it is saving, and the indicator says so.
export function NotSavedIndicator() {
  return (
    <span
      className="inline-flex items-center gap-1 text-xs font-medium text-warning"
      data-status="unsaved"
      data-save-status="unsaved"
      aria-live="polite"
      title="What you typed here is not saved yet. Move editing here saves it."
    >
      <CloudOff className="h-3.5 w-3.5" aria-hidden />
      <span>Not saved</span>
    </span>
  );
}

// A save that takes longer than this turns the icon; most are answered within a frame or two.
export const savingSpinDelayMs = 600;
// While saves are answered within this time, "Saving" shows only for one that
// outlasts it: a quick save then changes nothing on screen, and the header is
// not drawn again with every key. While they take longer, it shows at once, in
// the frame that draws the key, rather than in a frame of its own.
export const savingShownAfterMs = 50;
// Once "Saving" shows, "Saved" comes back only after this long with nothing
// waiting: while the writer keeps typing the indicator stays put instead of
// flipping, and drawing the page again, with every answer.
export const savedShownAfterMs = 1000;

interface ShownStatus {
  status: SessionStatus;
  // one save has waited longer than savingSpinDelayMs for its answer
  spinning: boolean;
}

interface ShownSource {
  getShown: () => ShownStatus;
  subscribe: (listener: () => void) => () => void;
}

// The status as the indicator reads it out; `mark` hears every status at once.
function readOut(source: SessionStatusSource, mark: (status: SessionStatus) => void): ShownSource {
  let shown: ShownStatus = { status: source.getStatus(), spinning: false };
  let savingTimer: ReturnType<typeof setTimeout> | undefined;
  let savedTimer: ReturnType<typeof setTimeout> | undefined;
  let spinTimer: ReturnType<typeof setTimeout> | undefined;
  let savingSince: number | null = null;
  let quick = true;
  let stop: (() => void) | null = null;
  const listeners = new Set<() => void>();
  const show = (status: SessionStatus, spinning = shown.spinning) => {
    const spins = spinning && status === 'pending';
    if (status === shown.status && spins === shown.spinning) return;
    shown = { status, spinning: spins };
    for (const listener of listeners) listener();
  };
  const clear = () => {
    for (const timer of [savingTimer, savedTimer, spinTimer]) clearTimeout(timer);
    savingTimer = savedTimer = spinTimer = undefined;
  };
  const follow = () => {
    const status = source.getStatus();
    mark(status);
    if (status === 'pending') {
      clearTimeout(savedTimer);
      savedTimer = undefined;
      savingSince ??= performance.now();
      spinTimer ??= setTimeout(() => {
        spinTimer = undefined;
        if (source.getStatus() === 'pending') show('pending', true);
      }, savingSpinDelayMs);
      if (!quick || shown.status === 'pending') show(status);
      else
        savingTimer ??= setTimeout(() => {
          savingTimer = undefined;
          show(source.getStatus());
        }, savingShownAfterMs);
      return;
    }
    if (savingSince !== null) quick = performance.now() - savingSince < savingShownAfterMs;
    savingSince = null;
    clearTimeout(savingTimer);
    clearTimeout(spinTimer);
    savingTimer = spinTimer = undefined;
    if (status === 'synced' && shown.status === 'pending') {
      show('pending', false);
      savedTimer ??= setTimeout(() => {
        savedTimer = undefined;
        show(source.getStatus());
      }, savedShownAfterMs);
      return;
    }
    clear();
    show(status, false);
  };
  return {
    getShown: () => shown,
    subscribe: (listener) => {
      listeners.add(listener);
      stop ??= source.subscribe(follow);
      follow();
      return () => {
        listeners.delete(listener);
        if (listeners.size) return;
        stop?.();
        stop = null;
        clear();
      };
    },
  };
}

// Listens to the save status itself, so saving and saved redraw this and nothing else.
// The element's data-save-status follows the status at once.
export function LiveSaveIndicator({ source }: { source: SessionStatusSource }) {
  const box = useRef<HTMLSpanElement>(null);
  const shownSource = useMemo(
    () =>
      readOut(source, (status) => {
        const el = box.current?.firstElementChild as HTMLElement | null | undefined;
        if (!el) return;
        el.dataset.status = status;
        el.dataset.saveStatus = status;
      }),
    [source],
  );
  const shown = useSyncExternalStore(shownSource.subscribe, shownSource.getShown);
  return (
    <span ref={box} className="contents">
      <SaveIndicator status={shown.status} still={shown.status === 'pending' && !shown.spinning} />
    </span>
  );
}

export const overlayDelayMs = 4000;

// Up at once while locked; after 4 s spent without a break connecting or reconnecting.
export function useConnectionOverlay(status: SessionStatus): boolean {
  const [shown, setShown] = useState(false);
  const waiting = status === 'connecting' || status === 'reconnecting';
  useEffect(() => {
    if (status === 'locked') {
      setShown(true);
      return;
    }
    if (!waiting) {
      setShown(false);
      return;
    }
    const timer = setTimeout(() => setShown(true), overlayDelayMs);
    return () => clearTimeout(timer);
  }, [status, waiting]);
  return shown;
}

export interface ConnectionOverlayProps {
  locked: boolean;
  error: string | null;
  onRetry: () => void;
  // the way out to the document list; Escape takes it too
  onLeave?: () => void;
}

export function ConnectionOverlay({ locked, error, onRetry, onLeave }: ConnectionOverlayProps) {
  useEffect(() => {
    if (!onLeave) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      onLeave();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onLeave]);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40">
      <div
        role="alertdialog"
        aria-modal="true"
        aria-label="Connection lost"
        className="grid w-full max-w-md gap-4 rounded-lg border bg-background p-6 shadow-lg"
      >
        <div className="flex items-center gap-2">
          {locked ? <WifiOff className="h-5 w-5" aria-hidden /> : <LoaderCircle className="h-5 w-5 animate-spin" aria-hidden />}
          <h2 className="text-lg font-semibold">{locked ? 'Not connected' : 'Reconnecting…'}</h2>
        </div>
        <p className="text-sm text-muted-foreground">
          Mirel keeps a record of your writing as you type, so it cannot accept changes while the server is unreachable.{' '}
          <strong>Everything already saved is safe</strong>, and editing resumes the moment the connection is back.
        </p>
        {error ? <p className="text-sm text-muted-foreground" data-overlay-detail>{error}</p> : null}
        <Button className="w-full" onClick={onRetry}>
          <RefreshCw aria-hidden />
          Try again
        </Button>
        {onLeave ? (
          <Button className="w-full" variant="secondary" onClick={onLeave}>
            <ArrowLeft aria-hidden />
            Back to documents
          </Button>
        ) : null}
      </div>
    </div>
  );
}
