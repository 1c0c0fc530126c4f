import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { MutableRefObject } from 'react';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Editor } from '@tiptap/react';
import { Selection } from '@tiptap/pm/state';
import { checkStoredDocument, readDocument } from '@/editor/extensions';
import type { IntegrityFlag } from '@/editor/noPaste';
import { takeDocument } from '@/session/takeDocument';
import { isFree } from '@/session/holder';
import { sendOnChange } from '@/session/documentSession';
import type { SessionEditor } from '@/session/documentSession';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import { pageExtensions } from './pageExtensions';
import { catchEarlyKeys, typeCaughtKeys } from './earlyKeys';
import type { EarlyKeys } from './earlyKeys';

const emptyContent = { type: 'doc', content: [{ type: 'paragraph' }] };

// how long a text waits for the socket to say who holds the document
const holderWaitMs = 1000;

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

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

// The live editor: one for the page's document. A reopened session or a snapshot
// gives the same editor the new document and version, so nothing typed meanwhile
// falls outside it. A document that does not fit the editor stays read-only.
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
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new snapshot comes with a new key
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
  // a new editor only when the present one could not take a document in place
  const [generation, setGeneration] = useState(0);
  const editableRef = useRef(editable);
  editableRef.current = editable;
  const onCommentRef = useRef(onComment);
  onCommentRef.current = onComment;
  const editorKey = s.editorKey;
  const version = source?.version ?? 0;
  // the key of the document the editor holds now
  const heldKey = useRef('');
  // keys pressed after the document was opened and before its editor took input
  const earlyKeys = useRef<EarlyKeys | null>(null);

  useEffect(() => {
    earlyKeys.current = catchEarlyKeys();
    return () => {
      earlyKeys.current?.stop();
      earlyKeys.current = null;
    };
  }, [docId]);

  // The editor is built empty and shown, and the document is put in afterwards as its
  // first state: built with the document, the editor would draw the whole text
  // again once for its node views and once more as it is shown.
  const hasSource = !!source;
  useEffect(() => {
    // nothing to build before the session's answer: the editor it needs is made for it
    if (!source) return;
    const e = new Editor({
      extensions: pageExtensions({
        docId,
        version,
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
    // it holds no document yet: the layout effect below gives it this key's
    heldKey.current = '';
    setEditor(e);
    return () => {
      // eslint-disable-next-line react-hooks/exhaustive-deps -- the page's latest session, as the editor's callbacks use
      sessionRef.current.attachEditor(null, '');
      e.destroy();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one editor per document; a new one only when one could not take a document in place
  }, [docId, generation, hasSource]);

  // before the page is drawn for the new document, and with no moment without an editor
  useLayoutEffect(() => {
    if (!editor || editor.isDestroyed || heldKey.current === editorKey) return;
    if (content.doc && holderPending) return;
    const fresh = heldKey.current === '';
    let doc: PMNode | null = null;
    if (content.doc) {
      try {
        doc = readDocument(content.doc, editor.schema);
      } catch (e) {
        // fitted the bounds but not the editor's schema: shown as not loaded, never half taken
        heldKey.current = editorKey;
        setReadError({ key: editorKey, error: errorText(e) });
        return;
      }
    }
    heldKey.current = editorKey;
    const session = sessionRef.current;
    // the session takes what the editor holds unconfirmed, keys typed a moment ago included
    session.attachEditor(null, '');
    // editable before the text is laid out: switching a laid-out long text over lays it out again
    if (doc && editableRef.current && !editor.isEditable) editor.setEditable(true, false);
    if (!takeDocument(editor, doc ?? emptyContent, doc ? version : 0, clientID)) {
      if (!fresh) setGeneration((g) => g + 1);
      else setReadError({ key: editorKey, error: 'The document could not be opened in the editor.' });
      return;
    }
    if (doc) session.attachEditor(editor as unknown as SessionEditor, editorKey);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new key brings its document; the rest is read as it is then
  }, [editor, editorKey, holderPending]);

  // a document this writer cannot type in now takes no keys meant for it: the page has them back
  const heldByOther = !!s.holder && !isFree(s.holder) && !!reply && s.holder.userId !== reply.userId;
  const cannotType = !!reply && (!reply.canEdit || heldByOther);
  useEffect(() => {
    if (!cannotType) return;
    earlyKeys.current?.stop();
    earlyKeys.current = null;
  }, [cannotType]);

  const live = editable && !!content.doc && !loadError;
  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.isEditable !== live) editor.setEditable(live);
    if (!live || !editor || editor.isDestroyed) return;
    // the first time the document takes input, the text takes the focus and the keys typed since it was opened
    const early = earlyKeys.current;
    earlyKeys.current = null;
    if (!early) return;
    const active = document.activeElement;
    if (active && active !== document.body && active !== document.documentElement && !editor.view.dom.contains(active)) {
      early.stop();
      return;
    }
    // at once, not on the next frame: a key pressed in between would find neither the catch nor the text
    if (!editor.view.hasFocus()) {
      editor.view.dispatch(editor.state.tr.setSelection(Selection.atEnd(editor.state.doc)).scrollIntoView());
      editor.view.focus();
    }
    typeCaughtKeys(editor, early.stop());
  }, [editor, live]);

  return { editor, live, contentError: content.error ?? loadError };
}
