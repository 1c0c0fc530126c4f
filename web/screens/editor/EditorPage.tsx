import { useCallback, useEffect, useRef, useState } from 'react';
import {
  ArrowLeft, BarChart3, Globe, History, PanelLeft, Trash2, Undo2,
} from 'lucide-react';
import { formatTargetWords, isManagingRole } from '@/contract';
import { isDesktop } from '@/services/bridge';
import type { EditorPageProps } from '@/screens/screen-types';
import { EditorContent } from '@tiptap/react';
import type { Editor } from '@tiptap/react';
import { EditorToolbar, LinkBubble, LinkDialog, TableTools, useLinkDialog } from '@/editor/toolbar';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { TooltipProvider } from '@/ui/tooltip';
import { randomClientID } from '@/editor/collab';
import { writeSystemClipboard } from '@/editor/noPaste';
import type { IntegrityFlag } from '@/editor/noPaste';
import { useDocumentSession } from '@/session/useDocumentSession';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import type { SessionEditor } from '@/session/documentSession';
import { ConnectionOverlay, LiveSaveIndicator, NotSavedIndicator, useConnectionOverlay } from './SessionStatus';
import {
  EditingElsewhereBar, EditRequestPopup, HolderBanner, HolderPresence, UnsentTextBar, ViewOnlyBadge, WebReadOnlyBar,
} from './HolderViews';
import { isAwaitingReply, isEditingElsewhere } from '@/session/holder';
import { pasteFirstMessage, pasteLaterMessage } from './messages';
import { StatusBadge, WorkflowBar } from '@/screens/workflow';
import { BriefPanel } from './BriefPanel';
import { HeaderFigures, WithWordCount, sameEmptiness } from './HeaderFigures';
import { HeaderTip } from './HeaderTip';
import { SelectionBubble } from './SelectionBubble';
import {
  chooseAndUploadImage, CommentsRail, copyImageToClipboard, DocumentTitleField, ImageToolbar,
  MoveToBinDialog, ShareDialog, VersionHistoryPanel, VersionPreview, WritingAnalysis,
} from './slots';
import { resetLintCheckers } from '@/editor/lint';
import { DictionaryDialog, LintHitCard, useCheckerCard } from './lint';
import { CommentButton, useComments } from './comments';
import { useVersionHistory } from './versions';
import { ToastStack, useToasts } from './toasts';
import { useDocumentDialogs } from './useDocumentDialogs';
import { useEditorClicks } from './useEditorClicks';
import { usePageEditor } from './usePageEditor';
import { useSessionNotices } from './useSessionNotices';

function statusToast(status: string): string {
  if (status === 'in_review') return 'Sent for review.';
  if (status === 'approved') return 'Approved.';
  return 'Back with the writer.';
}

// The session's answers the page follows outside the editor: the workspace it is
// in and a sign-in that ran out.
function useSessionWiring(s: DocumentSessionApi, onWorkspace: (id: string) => void, onSignInExpired?: () => void) {
  const workspaceId = (s.session?.document as Record<string, unknown> | undefined)?.workspaceId;
  useEffect(() => {
    if (typeof workspaceId === 'string' && workspaceId) onWorkspace(workspaceId);
  }, [workspaceId, onWorkspace]);
  useEffect(() => {
    if (s.signInExpired) onSignInExpired?.();
  }, [s.signInExpired, onSignInExpired]);
}

// The connection overlay takes the focus while it is up; once it goes, the text has it
// back at its caret, unless the writer has put the focus somewhere else meanwhile.
function useFocusBackAfterOverlay(overlay: boolean, editor: Editor | null, live: boolean) {
  const wasUp = useRef(false);
  // owed from the moment the overlay goes until the text takes input again
  const owed = useRef(false);
  useEffect(() => {
    owed.current = !overlay && (owed.current || wasUp.current);
    wasUp.current = overlay;
    if (!owed.current || !live || !editor || editor.isDestroyed) return;
    owed.current = false;
    const active = document.activeElement;
    if (!active || active === document.body || active === document.documentElement) editor.view.focus();
  }, [overlay, editor, live]);
}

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
  const startComment = useCallback(() => {
    if (openComposer()) hideHistory();
  }, [openComposer, hideHistory]);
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

  const onWorkflowChanged = (next: string) => {
    s.patchDocument(next === 'in_review' ? { status: next, reviewNote: undefined, reviewNoteByName: undefined } : { status: next });
    push(statusToast(next), 'info');
  };

  const holderCtx = {
    holder: s.holder,
    youHold: s.youHold,
    userId: reply?.userId,
    eligible: !!reply?.canEdit,
    cooldownUntil: s.cooldownUntil,
  };
  const number = typeof document_.number === 'number' ? document_.number : null;
  const showRail = !preview && !history.shown;
  const openThreads = comments.openCount;

  return (
    <TooltipProvider delayDuration={400}>
      <div className="flex h-full min-h-0 flex-col bg-muted/30" data-editor-page data-editable={live ? 'true' : 'false'}>
        <header className="np-page-header flex h-14 shrink-0 items-center gap-1.5 border-b bg-background px-3">
          <Button variant="ghost" size="sm" onClick={onBack} className="shrink-0 px-2 lg:px-3" aria-label="Documents">
            <ArrowLeft aria-hidden />
            <span className="hidden lg:inline">Documents</span>
          </Button>
          <HeaderTip tip={dialogs.briefShown ? 'Hide the brief' : 'Show the brief'}>
            <Button
              variant="ghost"
              size="sm"
              aria-pressed={dialogs.briefShown}
              className={cn('shrink-0 px-2 lg:px-3', dialogs.briefShown && 'bg-accent text-accent-foreground')}
              onClick={dialogs.toggleBrief}
            >
              <PanelLeft aria-hidden />
              <span className="hidden lg:inline">{dialogs.briefShown ? 'Hide brief' : 'Show brief'}</span>
            </Button>
          </HeaderTip>
          <span className="mx-1 h-5 w-px shrink-0 bg-border" aria-hidden />
          {number !== null ? (
            <HeaderTip tip="Document number">
              <span className="shrink-0 font-mono text-xs text-muted-foreground">#{number}</span>
            </HeaderTip>
          ) : null}
          <DocumentTitleField
            docId={docId}
            title={title}
            canRename={managing}
            onRenamed={setNewTitle}
            onError={(text) => push(text, 'warn')}
          />
          <span className="min-w-2 flex-1" />
          {status ? <StatusBadge status={status} className="hidden shrink-0 lg:inline-flex" /> : null}
          <HeaderTip tip="How this document was written">
            <Button variant="ghost" size="sm" className="shrink-0 px-2 xl:px-3" aria-label="Show analysis" onClick={() => dialogs.setAnalysisOpen(true)}>
              <BarChart3 aria-hidden />
              <span className="hidden xl:inline">Show analysis</span>
            </Button>
          </HeaderTip>
          {managing || reply?.isAssignee ? (
            <HeaderTip tip="Publish a public read-only link">
              <Button variant="ghost" size="sm" className="shrink-0 px-2 xl:px-3" aria-label="Share" onClick={() => dialogs.setShareOpen(true)}>
                <Globe aria-hidden />
                <span className="hidden xl:inline">Share</span>
              </Button>
            </HeaderTip>
          ) : null}
          {reply ? (
            <div className="shrink-0">
              {/* the bar only asks whether there are any words: it is not drawn again for each word */}
              <WithWordCount editor={editor} same={sameEmptiness}>
                {(words) => (
                  <WorkflowBar
                    docId={docId}
                    status={status}
                    runsWork={managing}
                    isAssignee={!!reply.isAssignee}
                    approvesOwnWork={reply.approvesOwnWork}
                    wordCount={words}
                    onChanged={onWorkflowChanged}
                    onError={(text) => push(text, 'warn')}
                  />
                )}
              </WithWordCount>
            </div>
          ) : null}
          {webReadOnly ? (
            <>
              <HolderPresence holder={s.holder} />
              <ViewOnlyBadge />
            </>
          ) : null}
          <HeaderFigures editor={editor} target={target} />
          <CommentButton editor={editor} openThreads={openThreads} onComment={startComment} />
          <HeaderTip tip="Version history">
            <Button
              variant="ghost"
              size="icon"
              aria-label="Version history"
              aria-pressed={history.shown}
              className={cn('h-8 w-8 shrink-0', history.shown && 'bg-accent text-accent-foreground')}
              onClick={history.toggle}
            >
              <History aria-hidden />
            </Button>
          </HeaderTip>
          {managing ? (
            <HeaderTip tip="Delete this document">
              <Button variant="ghost" size="icon" aria-label="Delete this document" className="h-8 w-8 shrink-0" onClick={() => dialogs.setBinOpen(true)}>
                <Trash2 aria-hidden />
              </Button>
            </HeaderTip>
          ) : null}
          <span className="ml-1 shrink-0">
            {s.unsavedHere ? <NotSavedIndicator /> : <LiveSaveIndicator source={s.statusSource} />}
          </span>
        </header>

        {s.youHold ? <EditRequestPopup holder={s.holder} onRespond={s.respondToRequest} /> : null}
        {isEditingElsewhere(holderCtx) ? (
          <EditingElsewhereBar onClaim={s.claimEdit} unsavedHere={s.unsavedHere} />
        ) : (
          <HolderBanner
            holder={s.holder}
            youHold={s.youHold}
            eligible={holderCtx.eligible}
            readOnlyReason={reply?.readOnlyReason}
            cooldownUntil={s.cooldownUntil}
            awaitingReply={isAwaitingReply(holderCtx)}
            isAdmin={reply?.role === 'admin'}
            onRequest={s.requestEdit}
            onClaim={s.claimEdit}
            onForce={s.forceEdit}
          />
        )}
        <UnsentTextBar
          items={s.unsent}
          canPutBack={live}
          onPutBack={(id) => {
            if (s.putBack(id)) refocus();
          }}
          onCopy={(text) => {
            void writeSystemClipboard({ text, html: '' }).then((ok) => ok && push('Copied.', 'info'));
          }}
          onDismiss={s.dismissUnsent}
        />
        {reviewNote ? (
          <div className="flex shrink-0 items-start gap-2 border-b bg-warning/10 px-4 py-2 text-sm" data-review-note>
            <Undo2 className="mt-0.5 h-4 w-4 shrink-0 text-warning" aria-hidden />
            <div>
              <div className="font-medium">{`Sent back${reviewNoteBy ? ` by ${reviewNoteBy}` : ''}`}</div>
              <p className="whitespace-pre-line text-muted-foreground">{reviewNote}</p>
            </div>
          </div>
        ) : null}
        {webReadOnly ? <WebReadOnlyBar /> : null}
        {contentError ? (
          <p role="alert" className="shrink-0 border-b bg-destructive/5 px-4 py-2 text-sm text-destructive">
            {contentError}
          </p>
        ) : null}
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
            {/* Placed against the scroller, outside the page's flex row: inside it, the rail
                added about 6 ms of layout to every key on a 50,000-word document. */}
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

        <Dialog open={dialogs.analysisOpen} onOpenChange={dialogs.setAnalysisOpen}>
          <DialogContent className="max-h-[85vh] max-w-3xl overflow-y-auto" onCloseAutoFocus={focusText}>
            <DialogHeader>
              <DialogTitle>How this document was written</DialogTitle>
              <DialogDescription>Rebuilt from the record of the writing itself, in the order it happened.</DialogDescription>
            </DialogHeader>
            {dialogs.analysisOpen ? <WritingAnalysis docId={docId} /> : null}
          </DialogContent>
        </Dialog>
        <ShareDialog docId={docId} open={dialogs.shareOpen} onOpenChange={dialogs.setShareOpen} onError={(text) => push(text, 'warn')} onCloseAutoFocus={focusText} />
        {desktop ? (
          <DictionaryDialog
            open={dialogs.dictionaryOpen}
            onOpenChange={dialogs.setDictionaryOpen}
            onChanged={resetLintCheckers}
            onClosed={refocus}
          />
        ) : null}
        <LinkDialog
          open={link.open}
          initialHref={link.initialHref}
          onOpenChange={link.onOpenChange}
          onSubmit={link.submit}
          onClosed={refocus}
        />
        {managing && docTitle !== null ? (
          <WithWordCount editor={editor}>
            {(words) => (
              <MoveToBinDialog
                docId={docId}
                title={title}
                wordCount={words}
                open={dialogs.binOpen}
                onOpenChange={dialogs.setBinOpen}
                onDeleted={onBack}
                onCloseAutoFocus={focusText}
              />
            )}
          </WithWordCount>
        ) : null}
        {overlay ? <ConnectionOverlay locked={s.locked} error={s.error} onRetry={s.retry} onLeave={onBack} /> : null}
        <ToastStack toasts={toasts} />
      </div>
    </TooltipProvider>
  );
}

export default EditorPage;
