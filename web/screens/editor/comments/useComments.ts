import { useCallback, useEffect, useState } from 'react';
import { flushSync } from 'react-dom';
import type { Editor } from '@tiptap/core';
import { selectedText } from '../figures';
import { highlightActiveThread } from './activeThread';
import type { CommentComposerTarget } from './layout';
import { useCommentThreads } from './useCommentThreads';

// The page's comments: the threads, the one picked out in the text, and the
// passage a new thread is being written on.
export function useComments(docId: string, editor: Editor | null, reloadNonce: number) {
  const { threads, reload } = useCommentThreads(docId);
  const [activeThread, setActiveThread] = useState<string | null>(null);
  const [target, setTarget] = useState<CommentComposerTarget | null>(null);

  // another writer's comment arrived over the session
  useEffect(() => {
    if (reloadNonce > 0) reload();
  }, [reloadNonce, reload]);

  useEffect(() => {
    if (editor && !editor.isDestroyed) highlightActiveThread(editor, activeThread);
  }, [editor, activeThread, threads]);

  // Opens the composer on the selection, with what else the page changes for it (`also`):
  // drawn and focused before the press returns, so the key typed next already goes to the
  // composer. False when there is nothing to comment on.
  const start = useCallback(
    (also?: () => void): boolean => {
      if (!editor || editor.isDestroyed) return false;
      const { from, to, empty } = editor.state.selection;
      if (empty) return false;
      const target = { from, to, text: selectedText(editor.state) };
      flushSync(() => {
        setTarget(target);
        also?.();
      });
      return true;
    },
    [editor],
  );

  const cancel = useCallback(() => setTarget(null), []);
  const created = useCallback((threadId: string) => {
    setTarget(null);
    setActiveThread(threadId);
  }, []);

  return {
    threads,
    reload,
    openCount: threads.filter((t) => t.status !== 'resolved').length,
    activeThread,
    setActiveThread,
    target,
    start,
    cancel,
    created,
  };
}
