import { useCallback, useEffect, useState } from 'react';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { readThreads } from './layout';
import type { CommentThread } from './layout';

const none: CommentThread[] = [];

// The document's threads; a failed load keeps the list shown, and only the latest answer applies.
export function useCommentThreads(docId: string): { threads: CommentThread[]; reload: () => void } {
  const [threads, setThreads] = useState<CommentThread[]>(none);
  const begin = useLatestRequest();
  const reload = useCallback(() => {
    const isLatest = begin();
    apiRequest(apiPath`/docs/${docId}/comments`).then(
      (answer) => {
        if (isLatest()) setThreads(readThreads(answer));
      },
      () => {},
    );
  }, [docId, begin]);
  useEffect(() => {
    setThreads(none);
    reload();
  }, [reload]);
  return { threads, reload };
}
