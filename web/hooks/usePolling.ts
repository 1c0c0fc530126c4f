import { useEffect, useRef } from 'react';

export const DEFAULT_POLL_MS = 30000;

// Calls the latest callback every period, when the window gains focus and when
// the page becomes visible again; never at start. Callers that load data
// guard their answers with useLatestRequest so a slow answer cannot land last.
export function usePolling(callback: () => void, enabled = true, period: number | null = DEFAULT_POLL_MS): void {
  const latest = useRef(callback);
  latest.current = callback;
  const ms = period ?? DEFAULT_POLL_MS;

  useEffect(() => {
    if (!enabled) return;
    const run = () => latest.current();
    const onVisible = () => {
      if (document.visibilityState === 'visible') run();
    };
    const timer = window.setInterval(run, ms);
    window.addEventListener('focus', run);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener('focus', run);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [enabled, ms]);
}
