import { useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { MessageSquare } from 'lucide-react';
import { useNow } from '@/hooks/useNow';
import { ComposerCard } from './ComposerCard';
import type { CommentComposerTarget, CommentThread } from './layout';
import { ThreadCard } from './ThreadCard';
import { useCommentRequests } from './useCommentRequests';
import { useRailPlacement } from './useRailPlacement';

export interface CommentsRailProps {
  docId: string;
  editor: Editor | null;
  canEdit: boolean;
  threads: CommentThread[];
  reload: () => void;
  activeThread: string | null;
  onSelectThread: (threadId: string | null) => void;
  scroller: HTMLElement | null;
  pending: CommentComposerTarget | null;
  onCancelPending: () => void;
  onCreated: (threadId: string) => void;
  // where a saved thread's anchoring problem is told, since the composer closes
  onNotice: (text: string) => void;
}

export function CommentsRail(props: CommentsRailProps) {
  const { docId, editor, canEdit, threads, reload, activeThread, onSelectThread, scroller, pending, onCancelPending, onCreated, onNotice } = props;
  const { cards, tops, anchorOf, composerOffset, cardEls, bottom } = useRailPlacement({ editor, scroller, pending, threads });
  const requests = useCommentRequests({ docId, editor, canEdit, reload, onSelectThread, pending, onCancelPending, onCreated, onNotice });
  const composerRef = useRef<HTMLTextAreaElement | null>(null);
  const now = useNow(true, 30000);

  // the card is drawn once its line is measured: the focus waits for it
  const composerShown = !!pending && composerOffset !== null;
  useEffect(() => {
    if (composerShown) composerRef.current?.focus();
  }, [pending, composerShown]);

  const select = (thread: CommentThread) => {
    onSelectThread(thread.threadId);
    const a = anchorOf.get(thread.threadId);
    if (a && editor && !editor.isDestroyed) {
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, a.from, a.to)));
    }
  };

  return (
    <div
      className="pointer-events-none absolute right-4 top-0 w-[19rem] sm:right-6"
      style={{ height: bottom }}
      data-comments-rail
      aria-label="Comments"
    >
      {cards.length === 0 ? (
        <div className="pointer-events-auto mt-10 flex w-[17.5rem] items-start gap-2 rounded-lg border border-dashed bg-background/60 p-3 text-sm text-muted-foreground" data-rail-empty>
          <MessageSquare className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />
          <span>Select text and choose Comment to start a thread.</span>
        </div>
      ) : null}
      {cards.map((card, i) => {
        const ref = (el: HTMLElement | null) => {
          if (el) cardEls.current.set(card.key, el);
          else cardEls.current.delete(card.key);
        };
        const style = { top: tops[i] };
        if (!card.thread) {
          return <ComposerCard key="composer" cardRef={ref} textRef={composerRef} style={style} quote={pending?.text} requests={requests} />;
        }
        const t = card.thread;
        return (
          <ThreadCard
            key={t.threadId}
            cardRef={ref}
            style={style}
            card={card}
            thread={t}
            active={t.threadId === activeThread}
            now={now}
            onSelect={() => select(t)}
            requests={requests}
          />
        );
      })}
    </div>
  );
}
