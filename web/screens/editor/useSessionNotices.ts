import { useEffect } from 'react';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import { holderLostMessage, rejectMessage, takeoverMessage } from './messages';
import type { ToastKind } from './messages';

// What the session tells the writer in passing: refused changes, takeovers, the edit lost to another.
export function useSessionNotices(s: DocumentSessionApi, push: (text: string, kind: ToastKind) => void) {
  useEffect(() => {
    if (!s.lastReject) return;
    const text = rejectMessage(s.lastReject.reason);
    if (text) push(text, 'warn');
  }, [s.lastReject, push]);

  const { takeoverResult, clearTakeoverResult } = s;
  useEffect(() => {
    if (!takeoverResult) return;
    const message = takeoverMessage(takeoverResult.outcome, takeoverResult.byName);
    if (message) push(message.text, message.kind);
    clearTakeoverResult();
  }, [takeoverResult, clearTakeoverResult, push]);

  useEffect(() => {
    if (!s.holderLost) return;
    const text = holderLostMessage(s.holderLost.reason, s.holderLost.byName);
    if (text) push(text, 'warn');
  }, [s.holderLost, push]);
}
