import { useCallback, useRef, useState } from 'react';

/**
 * Runs one action at a time: a second press while the first request is under
 * way is ignored, even before the busy button has been drawn. Its flag is for
 * the kit Button's `busy`, which keeps the focus where `disabled` would drop it.
 */
export function useBusyAction(): [boolean, <T>(action: () => Promise<T>) => Promise<T | undefined>] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async <T,>(action: () => Promise<T>): Promise<T | undefined> => {
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    try {
      return await action();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return [busy, run];
}
