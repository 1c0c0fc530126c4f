import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { EditorContent } from '@tiptap/react';
import { Editor } from '@tiptap/core';
import History from '@tiptap/extension-history';
import Placeholder from '@tiptap/extension-placeholder';
import Gapcursor from '@tiptap/extension-gapcursor';
import { ArrowLeft, Info, Shield } from 'lucide-react';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { documentExtensions, readDocument } from '@/editor/extensions';
import { mirelShortcuts } from '@/editor/shortcuts';
import { mirelTrailingNode } from '@/editor/trailingNode';
import { collab, randomClientID } from '@/session/collab';
import { noPaste, writeSystemClipboard } from '@/session/noPaste';
import type { IntegrityFlag } from '@/session/noPaste';
import { provenance } from '@/session/provenance';
import { useDocumentSession } from '@/session/useDocumentSession';
import type { SessionEditor } from '@/session/documentSession';
import { ConnectionOverlay, SaveIndicator, useConnectionOverlay } from '@/screens/editor/SessionStatus';
import {
  EditingElsewhereBar, EditRequestPopup, HolderBanner, HolderPresence, UnsentTextBar, ViewOnlyBadge, WebReadOnlyBar,
} from '@/screens/editor/HolderViews';
import { isAwaitingReply, isEditingElsewhere } from '@/session/holder';
import { holderLostMessage, pasteFirstMessage, pasteLaterMessage, rejectMessage, takeoverMessage } from '@/session/messages';
import type { ToastKind } from '@/session/messages';

interface Toast {
  id: number;
  text: string;
  kind: ToastKind;
}

let toastCounter = 0;

function useToasts() {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const push = useCallback((text: string, kind: ToastKind) => {
    const id = ++toastCounter;
    setToasts((list) => [...list.slice(-2), { id, text, kind }]);
    setTimeout(() => setToasts((list) => list.filter((t) => t.id !== id)), 4500);
  }, []);
  return { toasts, push };
}

function ToastStack({ toasts }: { toasts: Toast[] }) {
  return (
    <div className="pointer-events-none fixed bottom-4 left-1/2 z-50 grid -translate-x-1/2 gap-2" aria-live="polite">
      {toasts.map((t) => (
        <div
          key={t.id}
          data-toast={t.kind}
          className={cn(
            'flex items-center gap-2 rounded-md border px-3 py-2 text-sm shadow',
            t.kind === 'warn' ? 'border-warning/40 bg-warning/10 text-warning' : 'bg-popover text-popover-foreground',
          )}
        >
          {t.kind === 'warn' ? <Shield className="h-4 w-4" aria-hidden /> : <Info className="h-4 w-4" aria-hidden />}
          {t.text}
        </div>
      ))}
    </div>
  );
}

export interface EditorPageProps {
  docId: string;
  onBack: () => void;
  onWorkspace?: (workspaceId: string) => void;
}

// The editor page in its smallest form: the live session, the typing record and
// the paste policy around one editor, with the holder's banners and messages.
export default function MinimalEditorPage({ docId, onBack, onWorkspace }: EditorPageProps) {
  const [clientID] = useState(randomClientID);
  const editorRef = useRef<SessionEditor | null>(null);
  const s = useDocumentSession(docId, editorRef, clientID);
  const { toasts, push } = useToasts();
  const pasteNoticeShown = useRef(false);
  const overlay = useConnectionOverlay(s.status);
  const sessionRef = useRef(s);
  sessionRef.current = s;

  const source = s.resync ?? (s.session ? { version: s.session.version, doc: s.session.doc } : null);
  const content = useMemo(() => {
    if (!source) return { doc: null, error: null as string | null };
    try {
      return { doc: readDocument(source.doc).toJSON(), error: null };
    } catch (e) {
      return { doc: null, error: e instanceof Error ? e.message : String(e) };
    }
    // rebuilt only for a new session or a new snapshot
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.editorKey]);

  const editable =
    !!s.session?.canEdit && s.youHold && !s.locked && !overlay && s.socketOpen && !!content.doc;

  const onBlocked = useCallback((flag: IntegrityFlag) => {
    sessionRef.current.reportIntegrity(flag as any);
    push(pasteNoticeShown.current ? pasteLaterMessage : pasteFirstMessage, pasteNoticeShown.current ? 'warn' : 'info');
    pasteNoticeShown.current = true;
  }, [push]);

  const editorKey = s.editorKey;
  const [editor, setEditor] = useState<Editor | null>(null);
  const editableRef = useRef(editable);
  editableRef.current = editable;

  // A fresh editor for each session and each snapshot; nothing else rebuilds it.
  useEffect(() => {
    const e = new Editor({
      extensions: [
        ...documentExtensions,
        History.configure({ depth: 100, newGroupDelay: 500 }),
        Placeholder.configure({ placeholder: 'Start writing…' }),
        collab.configure({ version: source?.version ?? 0, clientID }),
        noPaste.configure({ docId, onBlocked }),
        provenance.configure({ onKeyStream: (events) => sessionRef.current.sendKeyStream(events) }),
        mirelShortcuts,
        Gapcursor,
        mirelTrailingNode,
      ],
      content: content.doc ?? { type: 'doc', content: [{ type: 'paragraph' }] },
      editable: editableRef.current,
      editorProps: { attributes: { class: 'editable', spellcheck: 'false' } },
      onUpdate: () => sessionRef.current.flush(),
      onSelectionUpdate: ({ editor: current }) => {
        if (current.isEditable) sessionRef.current.sendAwareness(current.state.selection.anchor, current.state.selection.head);
      },
    });
    setEditor(e);
    if (content.doc) sessionRef.current.attachEditor(e as unknown as SessionEditor, editorKey);
    return () => {
      sessionRef.current.attachEditor(null, '');
      e.destroy();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editorKey, docId]);

  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.isEditable !== editable) editor.setEditable(editable);
  }, [editor, editable]);

  useEffect(() => {
    const ws = s.session?.document?.workspaceId;
    if (typeof ws === 'string' && onWorkspace) onWorkspace(ws);
  }, [s.session?.document?.workspaceId, onWorkspace]);

  useEffect(() => {
    if (!s.lastReject) return;
    const text = rejectMessage(s.lastReject.reason);
    if (text) push(text, 'warn');
  }, [s.lastReject, push]);

  useEffect(() => {
    if (!s.takeoverResult) return;
    const message = takeoverMessage(s.takeoverResult.outcome, s.takeoverResult.byName);
    if (message) push(message.text, message.kind);
    s.clearTakeoverResult();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.takeoverResult, push]);

  useEffect(() => {
    if (!s.holderLost) return;
    const text = holderLostMessage(s.holderLost.reason, s.holderLost.byName);
    if (text) push(text, 'warn');
  }, [s.holderLost, push]);

  const ctx = {
    holder: s.holder,
    youHold: s.youHold,
    userId: s.session?.userId,
    eligible: !!s.session?.canEdit,
    cooldownUntil: s.cooldownUntil,
  };
  const webReadOnly = s.session?.readOnlyReason === 'web_read_only';
  const title = (s.session?.document?.title as string | undefined) ?? 'Loading…';

  return (
    <div className="flex h-screen flex-col">
      <header className="flex items-center gap-3 border-b px-4 py-2">
        <Button variant="ghost" size="sm" onClick={onBack}>
          <ArrowLeft aria-hidden /> Documents
        </Button>
        <h1 className="truncate text-sm font-semibold" data-testid="doc-title">{title}</h1>
        <span className="flex-1" />
        {webReadOnly ? (
          <>
            <HolderPresence holder={s.holder} />
            <ViewOnlyBadge />
          </>
        ) : null}
        <SaveIndicator status={s.status} />
      </header>
      {s.youHold ? <EditRequestPopup holder={s.holder} onRespond={s.respondToRequest} /> : null}
      {isEditingElsewhere(ctx) ? (
        <EditingElsewhereBar onClaim={s.claimEdit} />
      ) : (
        <HolderBanner
          holder={s.holder}
          youHold={s.youHold}
          eligible={ctx.eligible}
          readOnlyReason={s.session?.readOnlyReason}
          cooldownUntil={s.cooldownUntil}
          awaitingReply={isAwaitingReply(ctx)}
          isAdmin={s.session?.role === 'admin'}
          onRequest={s.requestEdit}
          onClaim={s.claimEdit}
          onForce={s.forceEdit}
        />
      )}
      {s.unsent ? (
        <UnsentTextBar
          text={s.unsent.text}
          onCopy={() => {
            void writeSystemClipboard({ text: s.unsent!.text, html: '' }).then((ok) => ok && push('Copied.', 'info'));
          }}
          onDismiss={s.dismissUnsent}
        />
      ) : null}
      {webReadOnly ? <WebReadOnlyBar /> : null}
      {content.error ? (
        <p role="alert" className="px-4 py-2 text-sm text-destructive">
          {content.error}
        </p>
      ) : null}
      <main className="flex-1 overflow-auto">
        <div className={cn('np-page mx-auto my-6 max-w-3xl', !editable && 'opacity-90')} data-editable={editable}>
          <EditorContent editor={editor} />
        </div>
      </main>
      {overlay ? <ConnectionOverlay locked={s.locked} error={s.error} onRetry={s.retry} /> : null}
      <ToastStack toasts={toasts} />
    </div>
  );
}

export { MinimalEditorPage as EditorPage };
