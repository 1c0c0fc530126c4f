import { useCallback, useEffect, useRef, useState } from 'react';
import { Info, ShieldAlert } from 'lucide-react';
import { cn } from '@/ui/cn';
import type { ToastKind } from './messages';

export interface Toast {
  id: number;
  text: string;
  kind: ToastKind;
}

export const toastLifetimeMs = 4500;

// Ids count up for the program's whole run, across pages.
let toastCounter = 0;

export function useToasts() {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const live = timers.current;
    return () => live.forEach(clearTimeout);
  }, []);
  const push = useCallback((text: string, kind: ToastKind) => {
    const id = ++toastCounter;
    setToasts((list) => [...list.slice(-2), { id, text, kind }]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((list) => list.filter((t) => t.id !== id));
    }, toastLifetimeMs);
    timers.current.add(timer);
  }, []);
  return { toasts, push };
}

export function ToastStack({ toasts }: { toasts: Toast[] }) {
  return (
    <div
      className="pointer-events-none fixed bottom-5 left-1/2 z-[60] grid w-max max-w-[calc(100vw-2rem)] -translate-x-1/2 justify-items-center gap-2"
      aria-live="polite"
      data-toasts
    >
      {toasts.map((t) => (
        <div
          key={t.id}
          data-toast={t.kind}
          role="status"
          className={cn(
            'flex items-center gap-2 rounded-lg border px-3.5 py-2.5 text-sm shadow-lg animate-fade-in',
            t.kind === 'warn'
              ? 'border-warning/40 bg-[hsl(38_92%_96%)] text-warning-foreground'
              : 'bg-popover text-popover-foreground',
          )}
        >
          {t.kind === 'warn' ? (
            <ShieldAlert className="h-4 w-4 shrink-0 text-warning" aria-hidden />
          ) : (
            <Info className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
          )}
          <span>{t.text}</span>
        </div>
      ))}
    </div>
  );
}
