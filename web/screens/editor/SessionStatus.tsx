import { useEffect, useLayoutEffect, useRef, useState } from 'react';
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

// A save that takes longer than this turns the icon; most are answered within a frame or two.
export const savingSpinDelayMs = 600;
// "Saving" shows once a save has waited this long: a save answered sooner changes
// nothing on screen, so the header is not drawn again with every key.
export const savingShownAfterMs = 50;

// Listens to the save status itself, so saving and saved redraw this and nothing else.
// The element's data-save-status follows the status at once; the label and icon
// follow it too, but take up a save only once it outlasts savingShownAfterMs.
export function LiveSaveIndicator({ source }: { source: SessionStatusSource }) {
  const [shown, setShown] = useState(source.getStatus);
  const [slow, setSlow] = useState(false);
  const box = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const follow = () => {
      const status = source.getStatus();
      const el = box.current?.firstElementChild as HTMLElement | null | undefined;
      if (el) {
        el.dataset.status = status;
        el.dataset.saveStatus = status;
      }
      if (status === 'pending') {
        timer ??= setTimeout(() => {
          timer = undefined;
          setShown(source.getStatus());
        }, savingShownAfterMs);
        return;
      }
      clearTimeout(timer);
      timer = undefined;
      setShown(status);
    };
    follow();
    const stop = source.subscribe(follow);
    return () => {
      stop();
      clearTimeout(timer);
    };
  }, [source]);
  // reset while drawing, so that a quick save costs no draw of its own
  if (slow && shown !== 'pending') setSlow(false);
  useEffect(() => {
    if (shown !== 'pending') return;
    const timer = setTimeout(() => setSlow(true), savingSpinDelayMs);
    return () => clearTimeout(timer);
  }, [shown]);
  return (
    <span ref={box} className="contents">
      <SaveIndicator status={shown} still={shown === 'pending' && !slow} />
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
