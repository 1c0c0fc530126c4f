import type { Ref } from 'react';
import { flushSync } from 'react-dom';
import { Check, SendHorizontal } from 'lucide-react';
import { AutoTextarea } from '@/ui/auto-textarea';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { ToolbarTip } from '@/ui/toolbar-button';
import { initials, moreLabel, relativeTime } from './layout';
import type { CardSpec, CommentThread } from './layout';
import { sendKeys } from './sendKeys';
import type { CommentRequests } from './useCommentRequests';

// One thread's card: its passage, its first comment (all of them, with a reply
// field, while it is the active one), and what failed on it.
export function ThreadCard({
  cardRef,
  style,
  card,
  thread: t,
  active,
  now,
  onSelect,
  requests,
}: {
  cardRef: Ref<HTMLDivElement>;
  style: React.CSSProperties;
  card: CardSpec;
  thread: CommentThread;
  active: boolean;
  now: number;
  onSelect: () => void;
  requests: CommentRequests;
}) {
  const shown = active ? t.comments : t.comments.slice(0, 1);
  const more = active ? null : moreLabel(t.comments.length);
  // one comment request at a time: every other button waits, disabled
  const threadBusy = requests.busy !== null;
  const failure = requests.threadError?.threadId === t.threadId ? requests.threadError.text : null;
  return (
    <div
      ref={cardRef}
      style={style}
      data-thread-card={t.threadId}
      data-active={active ? 'true' : undefined}
      role="button"
      tabIndex={0}
      onClick={onSelect}
      onKeyDown={(e) => {
        if ((e.key === 'Enter' || e.key === ' ') && e.target === e.currentTarget) {
          e.preventDefault();
          onSelect();
        }
      }}
      className={cn(
        'pointer-events-auto absolute right-0 w-[17.5rem] cursor-pointer rounded-lg border bg-card p-3 text-left text-card-foreground shadow-sm transition-transform',
        active ? '-translate-x-1.5 border-foreground/30 shadow-lg' : 'hover:-translate-x-1',
      )}
    >
      {t.quote ? (
        <p className={cn('mb-2 line-clamp-2 border-l-2 pl-2 text-xs italic text-muted-foreground', card.anchored ? 'border-warning' : 'border-destructive')}>
          {t.quote}
        </p>
      ) : null}
      {!card.anchored ? <p className="mb-2 text-xs text-destructive">The text this refers to was deleted.</p> : null}
      <div className="grid gap-3">
        {shown.map((c) => (
          <div key={c.id} data-comment={c.id} className="min-w-0">
            <div className="flex items-center gap-2">
              <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-primary/10 text-[10px] font-semibold text-primary" aria-hidden>
                {initials(c.authorName)}
              </span>
              <span className="truncate text-xs font-medium">{c.authorName}</span>
              <span className="shrink-0 text-[11px] text-muted-foreground">
                {relativeTime(c.createdAt, now)}
                {c.editedAt ? ' · edited' : ''}
              </span>
              {active && c.mine && requests.editing?.id !== c.id ? (
                <Button
                  type="button"
                  variant="ghost"
                  size="sm"
                  className="ml-auto h-6 px-1.5 text-[11px]"
                  onClick={(e) => {
                    e.stopPropagation();
                    // the edit box is drawn and focused before the click returns: the next key goes to it
                    flushSync(() => requests.setEditing({ id: c.id, body: c.body }));
                  }}
                >
                  Edit
                </Button>
              ) : null}
            </div>
            {requests.editing?.id === c.id ? (
              <div className="mt-1.5" onClick={(e) => e.stopPropagation()}>
                <AutoTextarea
                  autoFocus
                  minRows={2}
                  aria-label="Edit comment"
                  value={requests.editing.body}
                  onChange={(e) => requests.setEditing({ id: c.id, body: e.target.value })}
                  onKeyDown={sendKeys(() => requests.saveEdit(t, c), () => requests.setEditing(null))}
                  className="text-sm"
                />
                <div className="mt-1.5 flex justify-end gap-2">
                  <Button type="button" variant="ghost" size="sm" onClick={() => requests.setEditing(null)}>
                    Cancel
                  </Button>
                  <Button type="button" size="sm" disabled={!requests.editing.body.trim()} busy={requests.busy !== null} onClick={() => requests.saveEdit(t, c)}>
                    Save
                  </Button>
                </div>
              </div>
            ) : (
              <p className="mt-1 whitespace-pre-wrap break-words text-sm">{c.body}</p>
            )}
          </div>
        ))}
      </div>
      {more ? <p className="mt-2 text-xs text-muted-foreground">{more}</p> : null}
      {failure ? (
        <p className="mt-2 text-xs text-destructive" role="alert">
          {failure}
        </p>
      ) : null}
      {active ? (
        <div className="mt-3 flex items-end gap-1" onClick={(e) => e.stopPropagation()}>
          <AutoTextarea
            minRows={1}
            placeholder="Reply…"
            aria-label="Reply"
            value={requests.drafts[t.threadId] ?? ''}
            onChange={(e) => requests.setDrafts((d) => ({ ...d, [t.threadId]: e.target.value }))}
            onKeyDown={sendKeys(() => requests.sendReply(t))}
            className="text-sm"
          />
          <ToolbarTip label="Reply">
            <Button
              type="button"
              variant="ghost"
              size="icon"
              className="h-8 w-8 shrink-0"
              aria-label="Reply"
              disabled={!(requests.drafts[t.threadId] ?? '').trim()}
              busy={threadBusy}
              onClick={() => requests.sendReply(t)}
            >
              <SendHorizontal aria-hidden />
            </Button>
          </ToolbarTip>
          <ToolbarTip label="Mark as resolved">
            <Button
              type="button"
              variant="ghost"
              size="icon"
              className="h-8 w-8 shrink-0"
              aria-label="Mark as resolved"
              busy={threadBusy}
              onClick={() => requests.resolve(t)}
            >
              <Check aria-hidden />
            </Button>
          </ToolbarTip>
        </div>
      ) : null}
    </div>
  );
}
