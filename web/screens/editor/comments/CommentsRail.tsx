import { useLayoutEffect, useRef } from 'react';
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

const unplacedStyle: React.CSSProperties = { top: 0 };

export function CommentsRail(props: CommentsRailProps) {
  const { docId, editor, canEdit, threads, reload, activeThread, onSelectThread, scroller, pending, onCancelPending, onCreated, onNotice } = props;
  const { cards, tops, anchorOf, composerOffset, cardEls, bottom } = useRailPlacement({ editor, scroller, pending, threads });
  const requests = useCommentRequests({ docId, editor, canEdit, reload, onSelectThread, pending, onCancelPending, onCreated, onNotice });
  const composerRef = useRef<HTMLTextAreaElement | null>(null);
  const now = useNow(true, 30000);

  // The composer takes the focus in the commit that opens it, within the press of Comment,
  // so the next key goes to it and never to the text under the selection. Its line is
  // measured before that commit is painted; a line that cannot be measured leaves it at
  // the rail's top, where what is typed in it is still seen.
  const unplaced = !!pending && composerOffset === null;
  useLayoutEffect(() => {
    if (pending) composerRef.current?.focus();
  }, [pending]);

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
      {cards.length === 0 && !unplaced ? (
        <div className="pointer-events-auto mt-10 flex w-[17.5rem] items-start gap-2 rounded-lg border border-dashed bg-background/60 p-3 text-sm text-muted-foreground" data-rail-empty>
          <MessageSquare className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />
          <span>Select text and choose Comment to start a thread.</span>
        </div>
      ) : null}
      {(unplaced ? [null, ...cards] : cards).map((card, i) => {
        const key = card?.key ?? 'composer';
        const ref = (el: HTMLElement | null) => {
          if (el) cardEls.current.set(key, el);
          else cardEls.current.delete(key);
        };
        if (!card) return <ComposerCard key="composer" cardRef={ref} textRef={composerRef} style={unplacedStyle} quote={pending?.text} requests={requests} />;
        const style = { top: tops[i - (unplaced ? 1 : 0)] };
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
