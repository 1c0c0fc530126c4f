import { useEffect, useMemo, useRef, useState } from 'react';
import type { MutableRefObject } from 'react';
import { Editor } from '@tiptap/react';
import { readDocument } from '@/editor/extensions';
import { spareSelectionWalk } from '@/editor/reactSelection';
import { trackerOf } from '@/session/provenance';
import type { IntegrityFlag } from '@/session/noPaste';
import { sendOnChange } from '@/session/documentSession';
import type { SessionEditor } from '@/session/documentSession';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import { pageExtensions } from './pageExtensions';
import { warmTypingOnce } from './warmTyping';

const emptyContent = { type: 'doc', content: [{ type: 'paragraph' }] };

interface GapKeys {
  keys: Array<{ key: string; code: string }>;
  stop: () => void;
}

// Holds on to printable keys while no editor has the focus during a rebuild; never longer than a second.
function catchGapKeys(): GapKeys {
  const keys: Array<{ key: string; code: string }> = [];
  const onKey = (ev: KeyboardEvent) => {
    const target = ev.target as Element | null;
    if (target && target !== document.body && target !== document.documentElement) return;
    if (ev.key.length !== 1 || ev.ctrlKey || ev.metaKey || ev.altKey || ev.isComposing) return;
    ev.preventDefault();
    keys.push({ key: ev.key, code: ev.code });
  };
  window.addEventListener('keydown', onKey, true);
  const timer = setTimeout(() => window.removeEventListener('keydown', onKey, true), 1000);
  return {
    keys,
    stop: () => {
      clearTimeout(timer);
      window.removeEventListener('keydown', onKey, true);
    },
  };
}

export interface PageEditorOptions {
  docId: string;
  clientID: string;
  session: DocumentSessionApi;
  sessionRef: MutableRefObject<DocumentSessionApi>;
  editable: boolean;
  // the checker runs on the desktop only
  desktop: boolean;
  onPasteBlocked: (flag: IntegrityFlag) => void;
  onComment: () => void;
}

// The live editor: one per session and per resynchronised snapshot. A rebuilt
// editor takes over its predecessor's caret and focus, and the keys pressed in
// between are typed into it. A document that does not fit the editor stays read-only.
export function usePageEditor({ docId, clientID, session: s, sessionRef, editable, desktop, onPasteBlocked, onComment }: PageEditorOptions) {
  const reply = s.session;
  const source = s.resync ?? (reply ? { version: reply.version, doc: reply.doc } : null);
  const content = useMemo(() => {
    if (!source) return { doc: null, error: null as string | null };
    try {
      return { doc: readDocument(source.doc).toJSON(), error: null };
    } catch (e) {
      return { doc: null, error: e instanceof Error ? e.message : String(e) };
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new snapshot comes with a new key
  }, [s.editorKey]);

  const [editor, setEditor] = useState<Editor | null>(null);
  const editableRef = useRef(editable);
  editableRef.current = editable;
  const onCommentRef = useRef(onComment);
  onCommentRef.current = onComment;
  const editorKey = s.editorKey;
  // the caret and focus of an editor that is being replaced, given to its successor
  const handOver = useRef<{ focused: boolean; anchor: number; head: number } | null>(null);
  // keys pressed in the moment between one editor going and the next taking the focus
  const gapKeys = useRef<GapKeys | null>(null);
  const leaving = useRef(false);
  useEffect(
    () => () => {
      leaving.current = true;
    },
    [],
  );

  useEffect(() => {
    const e = new Editor({
      extensions: pageExtensions({
        docId,
        version: source?.version ?? 0,
        clientID,
        onPasteBlocked,
        onKeyStream: (events) => sessionRef.current.sendKeyStream(events),
        onComment: () => onCommentRef.current(),
        checkDocId: desktop ? docId : undefined,
      }),
      content: content.doc ?? emptyContent,
      editable: !!content.doc && editableRef.current,
      editorProps: { attributes: { class: 'editable', spellcheck: 'false' } },
      onSelectionUpdate: ({ editor: current }) => {
        if (current.isEditable) sessionRef.current.sendAwareness(current.state.selection.anchor, current.state.selection.head);
      },
    });
    sendOnChange(e, (next) => sessionRef.current.flush(next));
    spareSelectionWalk(e.view.dom);
    setEditor(e);
    if (content.doc) sessionRef.current.attachEditor(e as unknown as SessionEditor, editorKey);
    return () => {
      if (!e.isDestroyed) handOver.current = { focused: e.isFocused, anchor: e.state.selection.anchor, head: e.state.selection.head };
      if (handOver.current?.focused && !leaving.current) gapKeys.current = catchGapKeys();
      // eslint-disable-next-line react-hooks/exhaustive-deps -- the page's latest session, as the editor's callbacks use
      sessionRef.current.attachEditor(null, '');
      e.destroy();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one editor per key and document; the rest is read as it is built
  }, [editorKey, docId]);

  useEffect(() => {
    const from = handOver.current;
    handOver.current = null;
    const gap = gapKeys.current;
    gapKeys.current = null;
    gap?.stop();
    if (!editor || editor.isDestroyed || !from) return;
    const size = editor.state.doc.content.size;
    const clamp = (n: number) => Math.max(0, Math.min(n, size));
    try {
      const chain = editor.chain().setTextSelection({ from: clamp(from.anchor), to: clamp(from.head) });
      (from.focused ? chain.focus(undefined, { scrollIntoView: false }) : chain).run();
    } catch {
      if (from.focused) editor.commands.focus('end');
    }
    // typed as the writer pressed them, once the new editor takes input
    if (gap?.keys.length && editor.isEditable) {
      const tracker = trackerOf(editor);
      for (const k of gap.keys) {
        tracker?.keyDown(k);
        tracker?.input('insertText');
        editor.view.dispatch(editor.state.tr.insertText(k.key).scrollIntoView());
        tracker?.keyUp(k);
      }
    }
  }, [editor]);

  const live = editable && !!content.doc;
  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.isEditable !== live) editor.setEditable(live);
    // a writer who can type here soon will: the typing code gets ready meanwhile
    if (live) warmTypingOnce();
  }, [editor, live]);

  return { editor, live, contentError: content.error };
}
