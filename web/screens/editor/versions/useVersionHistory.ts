import { useCallback, useEffect, useState } from 'react';

export interface PreviewedVersion {
  version: number;
  doc: unknown;
}

// The history panel beside the text and the version shown in the text's place;
// Escape ends a preview.
export function useVersionHistory() {
  const [shown, setShown] = useState(false);
  const [preview, setPreview] = useState<PreviewedVersion | null>(null);

  useEffect(() => {
    if (!preview) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setPreview(null);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [preview]);

  const toggle = useCallback(() => {
    setShown((v) => !v);
    setPreview(null);
  }, []);
  const close = useCallback(() => {
    setShown(false);
    setPreview(null);
  }, []);
  const hide = useCallback(() => setShown(false), []);
  const show = useCallback((version: number | null, doc: unknown) => setPreview(version === null ? null : { version, doc }), []);

  return { shown, preview, toggle, close, hide, show };
}
