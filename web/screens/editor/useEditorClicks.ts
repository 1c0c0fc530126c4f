import { useEffect } from 'react';
import type { Editor } from '@tiptap/core';
import { lintHitAt } from '@/editor/lint';
import type { CheckerCardAt } from './lint/useCheckerCard';

export interface EditorClickHandlers {
  onThread: (threadId: string | null) => void;
  onChecker: (card: CheckerCardAt | null) => void;
}

// Clicks in the text: an open comment's passage picks its thread, a checker
// underline opens its card, anywhere else (a resolved passage too: its thread
// has no card) puts both away.
export function useEditorClicks(editor: Editor | null, { onThread, onChecker }: EditorClickHandlers) {
  useEffect(() => {
    if (!editor) return;
    const dom = editor.view.dom;
    const onClick = (e: MouseEvent) => {
      const el = e.target instanceof Element ? e.target : null;
      if (!el) return;
      const thread = el.closest('[data-thread-id]:not([data-resolved="true"])');
      if (thread && dom.contains(thread)) {
        onThread(thread.getAttribute('data-thread-id'));
        return;
      }
      if (!el.closest('.np-lint')) {
        onChecker(null);
        onThread(null);
        return;
      }
      const pos = editor.view.posAtCoords({ left: e.clientX, top: e.clientY });
      const hit = pos ? lintHitAt(editor, pos.pos) : null;
      onChecker(hit ? { hit, at: { x: e.clientX, y: e.clientY } } : null);
    };
    dom.addEventListener('click', onClick);
    return () => dom.removeEventListener('click', onClick);
  }, [editor, onThread, onChecker]);
}
