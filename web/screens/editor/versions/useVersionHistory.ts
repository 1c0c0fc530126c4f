import { useCallback, useEffect, useRef, useState } from 'react';
import { forgetOpeningVersionList, openingVersionList } from './listRequest';

export interface PreviewedVersion {
  version: number;
  doc: unknown;
}

// The history panel beside the text and the version shown in the text's place;
// Escape ends a preview. Opening the panel asks for its list at once.
export function useVersionHistory(docId: string) {
  const [shown, setShown] = useState(false);
  const shownRef = useRef(shown);
  shownRef.current = shown;
  useEffect(() => forgetOpeningVersionList, []);
  const [preview, setPreview] = useState<PreviewedVersion | null>(null);

  useEffect(() => {
    if (!preview) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setPreview(null);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [preview]);

  const toggle = useCallback(() => {
    if (!shownRef.current) openingVersionList(docId);
    setShown((v) => !v);
    setPreview(null);
  }, [docId]);
  const close = useCallback(() => {
    setShown(false);
    setPreview(null);
  }, []);
  const hide = useCallback(() => setShown(false), []);
  const show = useCallback((version: number | null, doc: unknown) => setPreview(version === null ? null : { version, doc }), []);

  return { shown, preview, toggle, close, hide, show };
}
