import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { getVersion } from '@tiptap/pm/collab';
import { TextSelection } from '@tiptap/pm/state';
import { Check, MessageSquare, SendHorizontal } from 'lucide-react';
import { watchPositions } from '@/editor/positions';
import { ToolbarTip } from '@/ui/toolbar-button';
import { useNow } from '@/hooks/useNow';
import { apiPath, apiRequest } from '@/services/api';
import { commentBodySchema, commentCreateSchema, requestBody } from '@/contract';
import { AutoTextarea } from '@/ui/auto-textarea';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import {
  buildCards, collectAnchors, cutQuote, sameAnchors, initials, moreLabel, placeAnchors, placeCards, relativeTime,
} from './layout';
import type { CommentComposerTarget, CommentItem, CommentThread, PlacedAnchor } from './layout';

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

const staleText = 'Saved, but the document changed while you were writing, so the passage is not highlighted.';
const unplacedText = 'Saved, but the passage could not be highlighted.';
// read as the page reads the selection it comments on
const leafText = (node: { type: { name: string } }) => (node.type.name === 'hardBreak' ? ' ' : '');

function versionOf(editor: Editor): number {
  try {
    return getVersion(editor.state);
  } catch {
    return 0;
  }
}

// Enter sends, Shift+Enter breaks the line, Escape cancels.
function sendKeys(send: () => void, cancel?: () => void) {
  return (e: React.KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    } else if (e.key === 'Escape' && cancel) {
      e.preventDefault();
      e.stopPropagation();
      cancel();
    }
  };
}

function topOf(editor: Editor, pos: number): number | null {
  try {
    return editor.view.coordsAtPos(pos).top;
  } catch {
    return null;
  }
}

export function CommentsRail(props: CommentsRailProps) {
  const { docId, editor, canEdit, threads, reload, activeThread, onSelectThread, scroller, pending, onCancelPending, onCreated, onNotice } = props;
  const [anchors, setAnchors] = useState<PlacedAnchor[]>([]);
  const [composerOffset, setComposerOffset] = useState<number | null>(null);
  const [heights, setHeights] = useState<Record<string, number>>({});
  const [composerText, setComposerText] = useState('');
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [editing, setEditing] = useState<{ id: string; body: string } | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const busyRef = useRef<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  // a refused edit, reply or resolve, told on its thread's card
  const [threadError, setThreadError] = useState<{ threadId: string; text: string } | null>(null);
  // Enter pressed in a text area while another request runs: sent once it is done, in order
  const queued = useRef<Array<() => void>>([]);
  const composerRef = useRef<HTMLTextAreaElement | null>(null);
  const now = useNow(true, 30000);

  // Only threads and the composer have cards to place: with neither, nothing is measured.
  const measureAnchors = useCallback(() => {
    if (!editor || editor.isDestroyed || !scroller || (!threads.length && !pending)) {
      setAnchors((old) => (old.length ? [] : old));
      setComposerOffset(null);
      return;
    }
    const reference = scroller.getBoundingClientRect().top - scroller.scrollTop;
    const next = placeAnchors(collectAnchors(editor.state.doc), (pos) => topOf(editor, pos), reference);
    setAnchors((old) => (sameAnchors(old, next) ? old : next));
    const top = pending ? topOf(editor, pending.from) : null;
    setComposerOffset(top === null ? null : top - reference);
  }, [editor, scroller, pending, threads]);

  useEffect(() => {
    measureAnchors();
    if (!editor) return;
    // once a frame, when the layout is drawn anyway, not inside each key's transaction
    let frame = 0;
    const later = () => {
      if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          measureAnchors();
        });
      }
    };
    editor.on('transaction', later);
    window.addEventListener('resize', later);
    scroller?.addEventListener('scroll', later);
    return () => {
      cancelAnimationFrame(frame);
      editor.off('transaction', later);
      window.removeEventListener('resize', later);
      scroller?.removeEventListener('scroll', later);
    };
  }, [editor, scroller, measureAnchors]);

  const cards = useMemo(() => buildCards(composerOffset, anchors, threads), [composerOffset, anchors, threads]);
  const tops = useMemo(() => placeCards(cards, heights), [cards, heights]);
  const anchorOf = useMemo(() => new Map(anchors.map((a) => [a.threadId, a])), [anchors]);

  // Heights come from the drawn cards, and follow them as they grow or shrink.
  const cardEls = useRef(new Map<string, HTMLElement>());
  const keys = cards.map((c) => c.key).join('\n');
  const measure = useCallback(() => {
    setHeights((old) => {
      const next: Record<string, number> = {};
      let changed = Object.keys(old).length !== cardEls.current.size;
      for (const [key, el] of cardEls.current) {
        const h = el.getBoundingClientRect().height;
        const known = old[key];
        if (known === undefined || Math.abs(known - h) > 0.5) {
          next[key] = h;
          changed = true;
        } else {
          next[key] = known;
        }
      }
      return changed ? next : old;
    });
  }, []);
  useLayoutEffect(() => {
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    cardEls.current.forEach((el) => observer.observe(el));
    return () => observer.disconnect();
  }, [keys, measure]);

  // the card is drawn once its line is measured: the focus waits for it
  const composerShown = !!pending && composerOffset !== null;
  useEffect(() => {
    if (composerShown) composerRef.current?.focus();
  }, [pending, composerShown]);

  const focusText = () => {
    if (editor && !editor.isDestroyed) editor.view.focus();
  };

  const begin = (key: string) => {
    if (busyRef.current) return false;
    busyRef.current = key;
    setBusy(key);
    return true;
  };
  const end = () => {
    busyRef.current = null;
    setBusy(null);
    queued.current.shift()?.();
  };
  useEffect(() => () => void (queued.current = []), []);

  const create = async () => {
    const text = composerText.trim();
    if (!text || !editor || editor.isDestroyed || !pending) return;
    if (!begin('new')) {
      // sent with the composer as it is then: gone or emptied, nothing is sent
      queued.current.push(() => void createLatest.current());
      return;
    }
    setError(null);
    const target = pending;
    const threadId = crypto.randomUUID();
    const marking = canEdit;
    const anchor = marking ? undefined : { from: target.from, to: target.to, atVersion: versionOf(editor) };
    const body = requestBody(commentCreateSchema, { threadId, body: text, quote: cutQuote(target.text), ...(anchor && { anchor }) });
    // the text may change while the request runs: the range follows it
    const watch = marking ? watchPositions(editor) : null;
    try {
      const answer = await apiRequest<{ anchorError?: unknown }>(apiPath`/docs/${docId}/comments`, { method: 'POST', body });
      if (marking) {
        const from = watch!.map(target.from, 1);
        const to = watch!.map(target.to, -1);
        const same = from !== null && to !== null && from < to && editor.state.doc.textBetween(from, to, ' ', leafText) === target.text;
        if (!same) onNotice(staleText);
        else if (!editor.isEditable) onNotice(unplacedText);
        else {
          const mark = editor.schema.marks.comment.create({ threadId, resolved: false });
          editor
            .chain()
            .focus()
            .setMeta('provenanceSource', 'toolbar')
            .command(({ tr }) => {
              tr.setSelection(TextSelection.create(tr.doc, from, to));
              tr.addMark(from, to, mark);
              tr.setSelection(TextSelection.create(tr.doc, to));
              return true;
            })
            .run();
        }
      } else if (typeof answer?.anchorError === 'string' && answer.anchorError) {
        onNotice(answer.anchorError === 'stale_version' ? staleText : unplacedText);
      }
      setComposerText('');
      onCreated(threadId);
      reload();
      if (!marking) focusText();
    } catch {
      setError('Could not save that comment.');
    } finally {
      watch?.stop();
      end();
    }
  };

  const createLatest = useRef(create);
  createLatest.current = create;

  const cancel = () => {
    setError(null);
    onCancelPending();
    focusText();
  };

  // Failures of these keep what was typed and say so on the thread's card.
  const act = async (key: string, threadId: string, request: () => Promise<unknown>, done: () => void, failure: string) => {
    if (!begin(key)) {
      queued.current.push(() => void act(key, threadId, request, done, failure));
      return;
    }
    setThreadError(null);
    try {
      await request();
      done();
      reload();
    } catch {
      setThreadError({ threadId, text: failure });
    } finally {
      end();
    }
  };

  const saveEdit = (thread: CommentThread, comment: CommentItem) => {
    const text = editing?.body.trim();
    if (!text) return;
    void act(
      comment.id,
      thread.threadId,
      () => apiRequest(apiPath`/docs/${docId}/comments/${comment.id}`, { method: 'PATCH', body: requestBody(commentBodySchema, { body: text }) }),
      () => setEditing(null),
      'Could not save that change.',
    );
  };
  const sendReply = (thread: CommentThread) => {
    const text = (drafts[thread.threadId] ?? '').trim();
    if (!text) return;
    void act(
      thread.threadId,
      thread.threadId,
      () => apiRequest(apiPath`/docs/${docId}/comments/${thread.threadId}/reply`, { method: 'POST', body: requestBody(commentBodySchema, { body: text }) }),
      () => setDrafts((d) => ({ ...d, [thread.threadId]: '' })),
      'Could not send that reply.',
    );
  };
  const resolve = (thread: CommentThread) => {
    void act(
      thread.threadId,
      thread.threadId,
      () => apiRequest(apiPath`/docs/${docId}/comments/${thread.threadId}/resolve`, { method: 'POST', body: {} }),
      () => {
        onSelectThread(null);
        // the card goes, and the caret goes back to the text
        focusText();
      },
      'Could not resolve that thread.',
    );
  };

  const select = (thread: CommentThread) => {
    onSelectThread(thread.threadId);
    const a = anchorOf.get(thread.threadId);
    if (a && editor && !editor.isDestroyed) {
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, a.from, a.to)));
    }
  };

  const bottom = cards.length ? tops[tops.length - 1] + (heights[cards[cards.length - 1].key] ?? 96) : 0;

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
          return (
            <div
              key="composer"
              ref={ref}
              style={style}
              data-comment-composer
              className="pointer-events-auto absolute right-0 w-[17.5rem] rounded-lg border bg-card p-3 text-card-foreground shadow-md"
            >
              <p className="mb-2 line-clamp-2 border-l-2 border-primary/60 pl-2 text-xs italic text-muted-foreground">{pending?.text}</p>
              <AutoTextarea
                ref={composerRef}
                minRows={3}
                placeholder="Add a comment…"
                aria-label="Add a comment"
                value={composerText}
                onChange={(e) => setComposerText(e.target.value)}
                onKeyDown={sendKeys(() => void create(), cancel)}
                className="text-sm"
              />
              {error ? (
                <p className="mt-1.5 text-xs text-destructive" role="alert">
                  {error}
                </p>
              ) : null}
              <div className="mt-2 flex justify-end gap-2">
                <Button type="button" variant="ghost" size="sm" onClick={cancel}>
                  Cancel
                </Button>
                <Button type="button" size="sm" disabled={busy !== null || !composerText.trim()} onClick={() => void create()}>
                  Comment
                </Button>
              </div>
            </div>
          );
        }
        const t = card.thread;
        const active = t.threadId === activeThread;
        const shown = active ? t.comments : t.comments.slice(0, 1);
        const more = active ? null : moreLabel(t.comments.length);
        // one comment request at a time: every other button waits, disabled
        const threadBusy = busy !== null;
        const failure = threadError?.threadId === t.threadId ? threadError.text : null;
        return (
          <div
            key={t.threadId}
            ref={ref}
            style={style}
            data-thread-card={t.threadId}
            data-active={active ? 'true' : undefined}
            role="button"
            tabIndex={0}
            onClick={() => select(t)}
            onKeyDown={(e) => {
              if ((e.key === 'Enter' || e.key === ' ') && e.target === e.currentTarget) {
                e.preventDefault();
                select(t);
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
                    {active && c.mine && editing?.id !== c.id ? (
                      <Button
                        type="button"
                        variant="ghost"
                        size="sm"
                        className="ml-auto h-6 px-1.5 text-[11px]"
                        onClick={(e) => {
                          e.stopPropagation();
                          setEditing({ id: c.id, body: c.body });
                        }}
                      >
                        Edit
                      </Button>
                    ) : null}
                  </div>
                  {editing?.id === c.id ? (
                    <div className="mt-1.5" onClick={(e) => e.stopPropagation()}>
                      <AutoTextarea
                        autoFocus
                        minRows={2}
                        aria-label="Edit comment"
                        value={editing.body}
                        onChange={(e) => setEditing({ id: c.id, body: e.target.value })}
                        onKeyDown={sendKeys(() => saveEdit(t, c), () => setEditing(null))}
                        className="text-sm"
                      />
                      <div className="mt-1.5 flex justify-end gap-2">
                        <Button type="button" variant="ghost" size="sm" onClick={() => setEditing(null)}>
                          Cancel
                        </Button>
                        <Button type="button" size="sm" disabled={busy !== null || !editing.body.trim()} onClick={() => saveEdit(t, c)}>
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
                  value={drafts[t.threadId] ?? ''}
                  onChange={(e) => setDrafts((d) => ({ ...d, [t.threadId]: e.target.value }))}
                  onKeyDown={sendKeys(() => sendReply(t))}
                  className="text-sm"
                />
                <ToolbarTip label="Reply">
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon"
                    className="h-8 w-8 shrink-0"
                    aria-label="Reply"
                    disabled={threadBusy || !(drafts[t.threadId] ?? '').trim()}
                    onClick={() => sendReply(t)}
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
                    disabled={threadBusy}
                    onClick={() => resolve(t)}
                  >
                    <Check aria-hidden />
                  </Button>
                </ToolbarTip>
              </div>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
