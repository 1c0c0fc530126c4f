import { useCallback, useEffect, useState, type DependencyList } from 'react';
import { useLatestRequest } from './useLatestRequest';
import { usePolling } from './usePolling';

export interface LoadState<T> {
  data: T | undefined;
  error: unknown;
  loading: boolean;
}

export interface LoadOptions {
  // Refresh quietly on this period (and on focus and visibility); off when absent or false.
  poll?: number | false;
  // Nothing is loaded while false.
  enabled?: boolean;
}

// Loads once per change of deps and applies only the latest request's answer.
// A failed load keeps what was shown; quiet refreshes (polling, reload(true))
// fail silently.
export function useLoad<T>(load: () => Promise<T>, deps: DependencyList, { poll = false, enabled = true }: LoadOptions = {}) {
  const [state, setState] = useState<LoadState<T>>({ data: undefined, error: undefined, loading: enabled });
  const begin = useLatestRequest();

  const reload = useCallback(
    async (quiet = false) => {
      const isLatest = begin();
      if (!quiet) setState((s) => ({ ...s, error: undefined, loading: true }));
      try {
        const data = await load();
        if (isLatest()) setState({ data, error: undefined, loading: false });
      } catch (error) {
        if (isLatest()) setState((s) => (quiet ? s : { ...s, error, loading: false }));
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's deps name what `load` reads
    [begin, ...deps],
  );

  useEffect(() => {
    if (enabled) void reload();
  }, [enabled, reload]);

  usePolling(() => void reload(true), enabled && poll !== false, poll === false ? undefined : poll);

  return { ...state, reload };
}
