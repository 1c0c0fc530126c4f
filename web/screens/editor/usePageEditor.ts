import { useEffect, useMemo, useRef, useState } from 'react';
import type { MutableRefObject } from 'react';
import { Editor } from '@tiptap/react';
import { EditorState } from '@tiptap/pm/state';
import { checkStoredDocument, readDocument } from '@/editor/extensions';
import { spareSelectionWalk } from '@/editor/reactSelection';
import { trackerOf } from '@/session/provenance';
import type { IntegrityFlag } from '@/session/noPaste';
import { sendOnChange } from '@/session/documentSession';
import type { SessionEditor } from '@/session/documentSession';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import { pageExtensions } from './pageExtensions';
import { warmTypingOnce } from './warmTyping';

const emptyContent = { type: 'doc', content: [{ type: 'paragraph' }] };

// how long a text waits for the socket to say who holds the document
const holderWaitMs = 1000;

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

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
  // measured before any editor is built; read into the editor's own schema once it is
  const content = useMemo(() => {
    if (!source) return { doc: null as unknown, error: null as string | null };
    try {
      checkStoredDocument(source.doc);
      return { doc: source.doc, error: null };
    } catch (e) {
      return { doc: null, error: errorText(e) };
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.editorKey]);
  // the document fitted the bounds but not the editor's schema
  const [readError, setReadError] = useState<{ key: string; error: string } | null>(null);
  const loadError = readError?.key === s.editorKey ? readError.error : null;
  // A text made editable once it is laid out is laid out again whole: while the socket
  // has not yet said whether this page holds the document, its text waits a moment.
  const [waited, setWaited] = useState('');
  const holderPending =
    !!content.doc && !editable && !!reply?.canEdit && !s.locked && !s.holderHeard && waited !== s.editorKey;
  useEffect(() => {
    if (!holderPending) return;
    const key = s.editorKey;
    const timer = setTimeout(() => setWaited(key), holderWaitMs);
    return () => clearTimeout(timer);
  }, [holderPending, s.editorKey]);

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

  // The editor is built empty and shown, and the document is put in afterwards as its
  // first state: built with the document, the editor would draw the whole text
  // again once for its node views and once more as it is shown.
  const loaded = useRef<Editor | null>(null);
  useEffect(() => {
    // nothing to build before the session's answer: the editor it needs is made for it
    if (!source) return;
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
      content: emptyContent,
      editable: false,
      editorProps: { attributes: { class: 'editable', spellcheck: 'false' } },
      onSelectionUpdate: ({ editor: current }) => {
        if (current.isEditable) sessionRef.current.sendAwareness(current.state.selection.anchor, current.state.selection.head);
      },
    });
    sendOnChange(e, (next) => sessionRef.current.flush(next));
    spareSelectionWalk(e.view.dom);
    setEditor(e);
    return () => {
      loaded.current = null;
      if (!e.isDestroyed) handOver.current = { focused: e.isFocused, anchor: e.state.selection.anchor, head: e.state.selection.head };
      if (handOver.current?.focused && !leaving.current) gapKeys.current = catchGapKeys();
      sessionRef.current.attachEditor(null, '');
      e.destroy();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editorKey, docId]);

  useEffect(() => {
    if (!editor || editor.isDestroyed || loaded.current === editor) return;
    if (content.doc && holderPending) return;
    loaded.current = editor;
    if (content.doc) {
      try {
        const doc = readDocument(content.doc, editor.schema);
        if (editableRef.current) editor.setEditable(true, false);
        editor.view.updateState(EditorState.create({ schema: editor.schema, doc, plugins: editor.state.plugins }));
        // a state of no change, so that whatever reads the editor reads the document
        editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false));
        sessionRef.current.attachEditor(editor as unknown as SessionEditor, editorKey);
      } catch (e) {
        setReadError({ key: editorKey, error: errorText(e) });
      }
    }
    const from = handOver.current;
    handOver.current = null;
    const gap = gapKeys.current;
    gapKeys.current = null;
    gap?.stop();
    if (!from) return;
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
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, holderPending]);

  const live = editable && !!content.doc && !loadError;
  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.isEditable !== live) editor.setEditable(live);
    // a writer who can type here soon will: the typing code gets ready meanwhile
    if (live) warmTypingOnce();
  }, [editor, live]);

  return { editor, live, contentError: content.error ?? loadError };
}
