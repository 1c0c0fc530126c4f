import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { getVersion } from '@tiptap/pm/collab';
import { TextSelection } from '@tiptap/pm/state';
import { watchPositions } from '@/editor/positions';
import { apiPath, apiRequest } from '@/services/api';
import { commentBodySchema, commentCreateSchema, requestBody } from '@/contract';
import { cutQuote, typedSince } from './layout';
import type { CommentComposerTarget, CommentItem, CommentThread } from './layout';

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

export interface CommentRequestsInput {
  docId: string;
  editor: Editor | null;
  canEdit: boolean;
  reload: () => void;
  onSelectThread: (threadId: string | null) => void;
  pending: CommentComposerTarget | null;
  onCancelPending: () => void;
  onCreated: (threadId: string) => void;
  onNotice: (text: string) => void;
}

/**
 * The rail's texts being written (the new comment, replies, an edit) and its
 * requests, one at a time: one asked for while another runs is sent after it.
 */
export function useCommentRequests({ docId, editor, canEdit, reload, onSelectThread, pending, onCancelPending, onCreated, onNotice }: CommentRequestsInput) {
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
  // the composer's text as last drawn, read when its thread is saved
  const composerNow = useRef(composerText);
  composerNow.current = composerText;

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
    const sent = composerText;
    const text = sent.trim();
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
      // what was typed while it was sent goes on as a reply to the new thread, not lost with the composer
      const more = typedSince(composerNow.current, sent);
      if (more.trim()) setDrafts((d) => ({ ...d, [threadId]: more.replace(/^\s+/, '') }));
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
    const sent = editing?.body ?? '';
    const text = sent.trim();
    if (!text) return;
    void act(
      comment.id,
      thread.threadId,
      () => apiRequest(apiPath`/docs/${docId}/comments/${comment.id}`, { method: 'PATCH', body: requestBody(commentBodySchema, { body: text }) }),
      // a box typed on while it was saved stays open with what it holds
      () => setEditing((e) => (e && e.id === comment.id && e.body !== sent ? e : null)),
      'Could not save that change.',
    );
  };
  const sendReply = (thread: CommentThread) => {
    const sent = drafts[thread.threadId] ?? '';
    const text = sent.trim();
    if (!text) return;
    void act(
      thread.threadId,
      thread.threadId,
      () => apiRequest(apiPath`/docs/${docId}/comments/${thread.threadId}/reply`, { method: 'POST', body: requestBody(commentBodySchema, { body: text }) }),
      // the keys typed while it was sent stay in the box
      () => setDrafts((d) => ({ ...d, [thread.threadId]: typedSince(d[thread.threadId] ?? '', sent).replace(/^\s+/, '') })),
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

  return { composerText, setComposerText, drafts, setDrafts, editing, setEditing, busy, error, threadError, create, cancel, saveEdit, sendReply, resolve };
}

export type CommentRequests = ReturnType<typeof useCommentRequests>;
