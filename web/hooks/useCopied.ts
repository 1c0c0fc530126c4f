import { useCallback, useEffect, useRef, useState } from 'react';

export const COPIED_MS = 1600;

/**
 * Writes a text to the clipboard and remembers which one for a moment, so its
 * button can read "Copied". Rejects when the clipboard refused.
 */
export function useCopied(): [string | null, (key: string, text: string) => Promise<void>] {
  const [copied, setCopied] = useState<string | null>(null);
  const timer = useRef<number | undefined>();
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const copy = useCallback(async (key: string, text: string) => {
    if (!navigator.clipboard?.writeText) throw new Error('no clipboard');
    await navigator.clipboard.writeText(text);
    setCopied(key);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCopied(null), COPIED_MS);
  }, []);
  return [copied, copy];
}
