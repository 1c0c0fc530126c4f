// The screens that this version does not have. Their addresses send the
// writer somewhere useful rather than to an empty screen; each is replaced by
// pointing its line in web/app/screens.ts at the real screen.
import { useEffect } from 'react';
import type { ReviewPageProps, SharedDocumentViewerProps } from '@/screens/screen-types';

// Loads the page again without the share fragment, which lands on the document list (or sign-in).
export function SharedDocumentViewer(_: SharedDocumentViewerProps) {
  useEffect(() => {
    window.location.replace(window.location.pathname + window.location.search);
  }, []);
  return <main className="h-full bg-background" data-leaving />;
}

// Back to the document list.
export function ReviewPage({ onBack }: ReviewPageProps) {
  useEffect(() => {
    onBack();
  }, [onBack]);
  return <main className="h-full bg-background" data-leaving />;
}
