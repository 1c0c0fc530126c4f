import { useCallback, useEffect, useRef, useState } from 'react';
import { formatTargetWords, isManagingRole } from '@/contract';
import { isDesktop } from '@/services/bridge';
import type { EditorPageProps } from '@/screens/screen-types';
import { EditorContent } from '@tiptap/react';
import { EditorToolbar, LinkBubble, TableTools, useLinkDialog } from '@/editor/toolbar';
import { cn } from '@/ui/cn';
import { useFocusFallback } from '@/ui/focus-fallback';
import { TooltipProvider } from '@/ui/tooltip';
import { randomClientID } from '@/editor/collab';
import type { IntegrityFlag } from '@/editor/noPaste';
import { useDocumentSession } from '@/session/useDocumentSession';
import type { SessionEditor } from '@/session/documentSession';
import { ConnectionOverlay, useConnectionOverlay } from './SessionStatus';
import { pasteFirstMessage, pasteLaterMessage } from './messages';
import { BriefPanel } from './BriefPanel';
import { EditorHeader } from './EditorHeader';
import { PageDialogs } from './PageDialogs';
import { SelectionBubble } from './SelectionBubble';
import { SessionBars } from './SessionBars';
import {
  chooseAndUploadImage, CommentsRail, copyImageToClipboard, ImageToolbar,
  VersionHistoryPanel, VersionPreview,
} from './slots';
import { LintHitCard, useCheckerCard } from './lint';
import { useComments } from './comments';
import { useVersionHistory } from './versions';
import { ToastStack, useToasts } from './toasts';
import { useDocumentDialogs } from './useDocumentDialogs';
import { useEditorClicks } from './useEditorClicks';
import { useFocusBackAfterOverlay } from './useFocusBackAfterOverlay';
import { usePageEditor } from './usePageEditor';
import { useSessionNotices } from './useSessionNotices';
import { useSessionWiring } from './useSessionWiring';

// The live text under a preview: out of sight and of the tab order, but still laid out
// at its width, so that going back draws it without laying the whole text out again.
const previewHidden: React.CSSProperties = { position: 'absolute', left: 0, right: 0, height: 0, overflow: 'hidden', visibility: 'hidden' };

export function EditorPage({ docId, onBack, onWorkspace, onSignInExpired }: EditorPageProps) {
  const [clientID] = useState(randomClientID);
  const editorRef = useRef<SessionEditor | null>(null);
  const s = useDocumentSession(docId, editorRef, clientID);
  const sessionRef = useRef(s);
  sessionRef.current = s;
  const { toasts, push } = useToasts();
  const overlay = useConnectionOverlay(s.link);
  const desktop = isDesktop();
  const dialogs = useDocumentDialogs();
  const history = useVersionHistory(docId);
  const [newTitle, setNewTitle] = useState<string | null>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);

  const reply = s.session;
  const document_ = (reply?.document ?? {}) as Record<string, unknown>;
  const managing = isManagingRole(reply?.role as never);
  const editable = !!reply?.canEdit && s.youHold && !s.locked && !overlay;
  const canComment = !!reply && !s.locked && !overlay;
  const webReadOnly = reply?.readOnlyReason === 'web_read_only';
  const docTitle = typeof document_.title === 'string' ? document_.title : null;
  const title = newTitle ?? docTitle ?? 'Loading…';
  const status = typeof document_.status === 'string' ? document_.status : null;
  const brief = document_.brief as Record<string, unknown> | undefined;
  const target = formatTargetWords(brief?.targetWords);
  const reviewNote = typeof document_.reviewNote === 'string' && document_.reviewNote.trim() ? document_.reviewNote : null;
  const reviewNoteBy = typeof document_.reviewNoteByName === 'string' ? document_.reviewNoteByName : null;

  const pasteNoticeShown = useRef(false);
  const onPasteBlocked = useCallback(
    (flag: IntegrityFlag) => {
      sessionRef.current.reportIntegrity(flag as never);
      push(pasteNoticeShown.current ? pasteLaterMessage : pasteFirstMessage, pasteNoticeShown.current ? 'warn' : 'info');
      pasteNoticeShown.current = true;
    },
    [push],
  );
  const startCommentRef = useRef<() => void>(() => {});
  const { editor, live, contentError } = usePageEditor({
    docId,
    clientID,
    session: s,
    sessionRef,
    editable,
    desktop,
    onPasteBlocked,
    onComment: () => startCommentRef.current(),
  });
  const preview = history.preview;

  const comments = useComments(docId, editor, s.commentsNonce);
  const { hide: hideHistory } = history;
  const { start: openComposer } = comments;
  // the rail comes back with the composer, in the same commit
  const startComment = useCallback(() => void openComposer(hideHistory), [openComposer, hideHistory]);
  startCommentRef.current = startComment;
  const checker = useCheckerCard(editor, live, push);
  const link = useLinkDialog(editor);
  useEditorClicks(editor, { onThread: comments.setActiveThread, onChecker: checker.setCard });
  useSessionWiring(s, onWorkspace, onSignInExpired);
  useSessionNotices(s, push);
  useFocusBackAfterOverlay(overlay, editor, live);

  // after a dialog of the header, the writer goes on in the text
  const refocus = () => editor && !editor.isDestroyed && editor.commands.focus();
  // a preview that ends, by Escape, a second click or a restore, gives the text back its caret and focus
  const previewing = !!preview;
  const wasPreviewing = useRef(false);
  useEffect(() => {
    if (wasPreviewing.current && !previewing) refocus();
    wasPreviewing.current = previewing;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only the preview's end moves the focus
  }, [previewing]);
  const focusText = (e: Event) => {
    // text that cannot take the focus leaves it to the dialog's opener
    if (!editor || editor.isDestroyed || !editor.isEditable) return;
    e.preventDefault();
    // at once, not a frame later as the focus command does, so the next key lands in the text
    editor.view.focus();
  };

  // a control that left the page with its own dialog or move hands the focus to the text
  const page = useRef<HTMLDivElement>(null);
  useFocusFallback(page, () => {
    if (!editor || editor.isDestroyed || !editor.isEditable) return false;
    editor.view.focus();
    return editor.view.hasFocus();
  });

  const number = typeof document_.number === 'number' ? document_.number : null;
  const showRail = !preview && !history.shown;
  const openThreads = comments.openCount;

  return (
    <TooltipProvider delayDuration={400}>
      <div ref={page} className="flex h-full min-h-0 flex-col bg-muted/30" data-editor-page data-editable={live ? 'true' : 'false'}>
        <EditorHeader
          docId={docId}
          session={s}
          editor={editor}
          title={title}
          number={number}
          status={status}
          target={target}
          managing={managing}
          webReadOnly={webReadOnly}
          openThreads={openThreads}
          dialogs={dialogs}
          history={history}
          push={push}
          onBack={onBack}
          onRenamed={setNewTitle}
          onComment={startComment}
        />

        <SessionBars
          session={s}
          live={live}
          reviewNote={reviewNote}
          reviewNoteBy={reviewNoteBy}
          webReadOnly={webReadOnly}
          contentError={contentError}
          refocus={refocus}
          push={push}
        />
        {/* hidden, not taken down, while a version is shown: put back, it would all be built again */}
        <div className="shrink-0 border-b bg-background" hidden={!!preview}>
          <EditorToolbar
            editor={editor}
            disabled={!live}
            onLink={() => link.openFor(null)}
            onImage={() => void chooseAndUploadImage({ editor, docId, replace: false, notify: push })}
            onDictionary={desktop ? () => dialogs.setDictionaryOpen(true) : undefined}
          />
        </div>

        <div className="flex min-h-0 flex-1">
          {dialogs.briefShown ? (
            <BriefPanel
              brief={brief}
              status={status}
              dueAt={typeof document_.dueAt === 'string' ? document_.dueAt : null}
              onClose={dialogs.hideBrief}
            />
          ) : null}
          <main ref={setScroller} className="np-sheet-scroller scroll-slim relative min-w-0 flex-1 overflow-y-auto px-4 sm:px-6" data-scroller>
            <div className={cn('flex gap-6', !history.shown && 'lg:pr-80')}>
              <div className={cn('np-page relative', !live && !preview && 'opacity-90')} data-editable={live ? 'true' : 'false'}>
                {preview ? <VersionPreview docId={docId} doc={preview.doc} /> : null}
                {/* kept while a version is shown: taken down and put back, the whole text would be drawn twice */}
                <EditorContent editor={editor} style={preview ? previewHidden : undefined} />
              </div>
            </div>
            {/* against the scroller, outside the page's flex row: inside it, every key would lay the rail out again */}
            {showRail ? (
              <CommentsRail
                docId={docId}
                editor={editor}
                canEdit={live}
                threads={comments.threads}
                reload={comments.reload}
                activeThread={comments.activeThread}
                onSelectThread={comments.setActiveThread}
                scroller={scroller}
                pending={comments.target}
                onCancelPending={comments.cancel}
                onCreated={comments.created}
                onNotice={(text) => push(text, 'warn')}
              />
            ) : null}
          </main>
          {history.shown ? (
            <VersionHistoryPanel
              docId={docId}
              canEdit={live}
              previewVersion={preview?.version ?? null}
              onPreview={history.show}
              onRestored={() => {
                push('Restored. The change is recorded in the history.', 'info');
                // the server moved past this editor's version: start again from its copy
                s.refreshFromSnapshot();
              }}
              onClose={() => {
                history.close();
                refocus();
              }}
            />
          ) : null}
        </div>

        {!preview && !comments.target ? (
          <SelectionBubble
            editor={editor}
            docId={docId}
            canComment={canComment}
            onComment={startComment}
            onClipboardFailed={() => push('Could not reach the system clipboard.', 'warn')}
          />
        ) : null}
        {checker.card && !preview ? (
          <LintHitCard
            hit={checker.card.hit}
            at={checker.card.at}
            canEdit={live}
            onApply={checker.apply}
            onIgnored={checker.ignored}
            onDismiss={checker.dismiss}
          />
        ) : null}
        {!preview ? (
          <>
            <LinkBubble editor={editor} editable={live} onEdit={(href, from, to) => link.openFor({ href, from, to })} />
            <TableTools editor={editor} editable={live} />
            <ImageToolbar
              editor={editor}
              editable={live}
              onReplace={() => void chooseAndUploadImage({ editor, docId, replace: true, notify: push })}
              onCopy={(imageId) => void copyImageToClipboard(docId, imageId, push)}
            />
          </>
        ) : null}

        <PageDialogs
          docId={docId}
          editor={editor}
          title={title}
          docTitle={docTitle}
          managing={managing}
          desktop={desktop}
          dialogs={dialogs}
          link={link}
          focusText={focusText}
          refocus={refocus}
          push={push}
          onBack={onBack}
        />
        {overlay ? <ConnectionOverlay locked={s.locked} error={s.error} onRetry={s.retry} onLeave={onBack} /> : null}
        <ToastStack toasts={toasts} />
      </div>
    </TooltipProvider>
  );
}

export default EditorPage;
