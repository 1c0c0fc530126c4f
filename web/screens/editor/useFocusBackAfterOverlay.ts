import { useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/react';

// The connection overlay takes the focus while it is up; once it goes, the text has it
// back at its caret, unless the writer has put the focus somewhere else meanwhile.
export function useFocusBackAfterOverlay(overlay: boolean, editor: Editor | null, live: boolean) {
  const wasUp = useRef(false);
  // owed from the moment the overlay goes until the text takes input again
  const owed = useRef(false);
  useEffect(() => {
    owed.current = !overlay && (owed.current || wasUp.current);
    wasUp.current = overlay;
    if (!owed.current || !live || !editor || editor.isDestroyed) return;
    owed.current = false;
    const active = document.activeElement;
    if (!active || active === document.body || active === document.documentElement) editor.view.focus();
  }, [overlay, editor, live]);
}
