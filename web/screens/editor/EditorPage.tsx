import { cloneElement, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Editor, EditorContent } from '@tiptap/react';
import type { EditorState } from '@tiptap/pm/state';
import {
  ArrowLeft, BarChart3, Globe, History, MessageSquare, PanelLeft, Trash2, Undo2,
} from 'lucide-react';
import { formatTargetWords, isManagingRole } from '@/contract';
import { isDesktop } from '@/services/bridge';
import type { EditorPageProps } from '@/screens/screen-types';
import { readDocument } from '@/editor/extensions';
import { spareSelectionWalk } from '@/editor/reactSelection';
import { EditorToolbar, LinkBubble, LinkDialog, TableTools, applyLink } from '@/editor/toolbar';
import type { LinkRange } from '@/editor/toolbar';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Soon } from '@/ui/soon';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { randomClientID } from '@/session/collab';
import { trackerOf } from '@/session/provenance';
import { writeSystemClipboard } from '@/session/noPaste';
import type { IntegrityFlag } from '@/session/noPaste';
import { useDocumentSession } from '@/session/useDocumentSession';
import type { SessionEditor } from '@/session/documentSession';
import { ConnectionOverlay, LiveSaveIndicator, useConnectionOverlay } from './SessionStatus';
import {
  EditingElsewhereBar, EditRequestPopup, HolderBanner, HolderPresence, UnsentTextBar, ViewOnlyBadge, WebReadOnlyBar,
} from './HolderViews';
import { isAwaitingReply, isEditingElsewhere } from '@/session/holder';
import { holderLostMessage, pasteFirstMessage, pasteLaterMessage, rejectMessage, takeoverMessage } from '@/session/messages';
import { StatusBadge, WorkflowBar } from '@/screens/workflow';
import { BriefPanel } from './BriefPanel';
import { formatSelectionFigures, formatWordCount, sameFigures, selectedText, selectionFigures, wordCount } from './figures';
import { useEditorValue } from './editorValue';
import { pageExtensions } from './pageExtensions';
import { SelectionBubble } from './SelectionBubble';
import {
  available, chooseAndUploadImage, CommentsRail, copyImageToClipboard, DocumentTitleField, ImageToolbar,
  MoveToBinDialog, ShareDialog, useCommentThreads, VersionHistoryPanel, VersionPreview,
  WritingAnalysis,
} from './slots';
import type { CommentComposerTarget } from './slots';
import { hitRangeIfUnchanged, lintHitAt, resetLintCheckers } from '@/editor/lint';
import type { LintHit } from '@/editor/lint';
import { DictionaryDialog, LintHitCard } from './lint';
import { ToastStack, useToasts } from './toasts';
import { highlightActiveThread } from './comments/activeThread';

const emptyContent = { type: 'doc', content: [{ type: 'paragraph' }] };

// A control whose feature has not landed shows disabled, with the "not available" tip instead of its own.
function HeaderTip({ tip, soon, children }: { tip: string; soon?: boolean; children: React.ReactElement }) {
  if (soon) return <Soon side="bottom" label={tip}>{cloneElement(children, { disabled: true, 'aria-pressed': undefined })}</Soon>;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="bottom">{tip}</TooltipContent>
    </Tooltip>
  );
}

// Holds on to printable keys while no editor has the focus during a rebuild; never longer than a second.
function catchGapKeys() {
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

function statusToast(status: string): string {
  if (status === 'in_review') return 'Sent for review.';
  if (status === 'approved') return 'Approved.';
  return 'Back with the writer.';
}

const selectionShown = (state: EditorState) => !state.selection.empty;
const countOf = (state: EditorState) => wordCount(state.doc);
const docOf = (state: EditorState) => state.doc;

// The document's count, redrawn with whoever reads it when the count changes and not before.
function WithWordCount({ editor, children }: { editor: Editor | null; children: (words: number) => React.ReactElement }) {
  return children(useEditorValue(editor, countOf, 0, Object.is, docOf));
}

// The header's figures: the selection's while there is one, else the document's count.
function HeaderFigures({ editor, target }: { editor: Editor | null; target: string | undefined }) {
  const figures = useEditorValue(editor, selectionFigures, null, sameFigures);
  return figures ? (
    <HeaderTip tip="Selected">
      <span className="shrink-0 whitespace-nowrap px-1 text-xs tabular-nums text-muted-foreground" data-figures="selection">
        {formatSelectionFigures(figures)}
      </span>
    </HeaderTip>
  ) : (
    <WithWordCount editor={editor}>
      {(words) => (
        <span className="shrink-0 whitespace-nowrap px-1 text-xs tabular-nums text-muted-foreground" data-figures="count">
          {formatWordCount(words, target)}
        </span>
      )}
    </WithWordCount>
  );
}

export function EditorPage({ docId, onBack, onWorkspace, onSignInExpired }: EditorPageProps) {
  const [clientID] = useState(randomClientID);
  const editorRef = useRef<SessionEditor | null>(null);
  const s = useDocumentSession(docId, editorRef, clientID);
  const sessionRef = useRef(s);
  sessionRef.current = s;
  const { toasts, push } = useToasts();
  const overlay = useConnectionOverlay(s.link);
  const { threads, reload: reloadThreads } = useCommentThreads(docId);
  const desktop = isDesktop();

  const pasteNoticeShown = useRef(false);
  const [briefShown, setBriefShown] = useState(false);
  const [historyShown, setHistoryShown] = useState(false);
  const [binOpen, setBinOpen] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const [dictionaryOpen, setDictionaryOpen] = useState(false);
  const [analysisOpen, setAnalysisOpen] = useState(false);
  const [shareOpen, setShareOpen] = useState(false);
  const [activeThread, setActiveThread] = useState<string | null>(null);
  const [commentTarget, setCommentTarget] = useState<CommentComposerTarget | null>(null);
  const [preview, setPreview] = useState<{ version: number; doc: unknown } | null>(null);
  const [checkerCard, setCheckerCard] = useState<{ hit: LintHit; at: { x: number; y: number } } | null>(null);
  const [newTitle, setNewTitle] = useState<string | null>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [linkTarget, setLinkTarget] = useState<LinkRange | null>(null);
  const linkTargetRef = useRef<LinkRange | null>(null);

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
  const openThreads = threads.filter((t) => t.status !== 'resolved').length;
  const reviewNote = typeof document_.reviewNote === 'string' && document_.reviewNote.trim() ? document_.reviewNote : null;
  const reviewNoteBy = typeof document_.reviewNoteByName === 'string' ? document_.reviewNoteByName : null;

  // ---- the editor, one per session and per resynchronised snapshot

  const source = s.resync ?? (reply ? { version: reply.version, doc: reply.doc } : null);
  const content = useMemo(() => {
    if (!source) return { doc: null, error: null as string | null };
    try {
      return { doc: readDocument(source.doc).toJSON(), error: null };
    } catch (e) {
      return { doc: null, error: e instanceof Error ? e.message : String(e) };
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.editorKey]);

  const onPasteBlocked = useCallback(
    (flag: IntegrityFlag) => {
      sessionRef.current.reportIntegrity(flag as never);
      push(pasteNoticeShown.current ? pasteLaterMessage : pasteFirstMessage, pasteNoticeShown.current ? 'warn' : 'info');
      pasteNoticeShown.current = true;
    },
    [push],
  );

  const [editor, setEditor] = useState<Editor | null>(null);
  // after the analysis or share dialog, the writer goes on in the text
  const focusText = (e: Event) => {
    e.preventDefault();
    if (editor && !editor.isDestroyed) editor.commands.focus();
  };
  const editableRef = useRef(editable);
  editableRef.current = editable;
  const startCommentRef = useRef<() => void>(() => {});
  const editorKey = s.editorKey;
  // the caret and focus of an editor that is being replaced, given to its successor
  const handOver = useRef<{ focused: boolean; anchor: number; head: number } | null>(null);
  // keys pressed in the moment between one editor going and the next taking the focus
  const gapKeys = useRef<{ keys: Array<{ key: string; code: string }>; stop: () => void } | null>(null);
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
        onComment: () => startCommentRef.current(),
        checkDocId: desktop ? docId : undefined,
      }),
      content: content.doc ?? emptyContent,
      editable: !!content.doc && editableRef.current,
      editorProps: { attributes: { class: 'editable', spellcheck: 'false' } },
      onUpdate: () => sessionRef.current.flush(),
      onSelectionUpdate: ({ editor: current }) => {
        if (current.isEditable) sessionRef.current.sendAwareness(current.state.selection.anchor, current.state.selection.head);
      },
    });
    spareSelectionWalk(e.view.dom);
    setEditor(e);
    if (content.doc) sessionRef.current.attachEditor(e as unknown as SessionEditor, editorKey);
    return () => {
      if (!e.isDestroyed) handOver.current = { focused: e.isFocused, anchor: e.state.selection.anchor, head: e.state.selection.head };
      if (handOver.current?.focused && !leaving.current) gapKeys.current = catchGapKeys();
      sessionRef.current.attachEditor(null, '');
      e.destroy();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editorKey, docId]);

  // A rebuilt editor takes over the caret and, when its predecessor had it, the focus.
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

  // A document that does not fit the editor stays read-only.
  const live = editable && !!content.doc;
  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.isEditable !== live) editor.setEditable(live);
  }, [editor, live]);

  const hasSelection = useEditorValue(editor, selectionShown, false);

  const startComment = useCallback(() => {
    if (!editor || editor.isDestroyed) return;
    const { from, to, empty } = editor.state.selection;
    // without the comments rail nothing would ever clear the target, and the bubble would stay away
    if (empty || !available.comments) return;
    setCommentTarget({ from, to, text: selectedText(editor.state) });
    setHistoryShown(false);
  }, [editor]);
  startCommentRef.current = startComment;

  // ---- wiring to the session

  const workspaceId = document_.workspaceId;
  useEffect(() => {
    if (typeof workspaceId === 'string' && workspaceId) onWorkspace(workspaceId);
  }, [workspaceId, onWorkspace]);

  useEffect(() => {
    if (s.commentsNonce > 0) reloadThreads();
  }, [s.commentsNonce, reloadThreads]);

  useEffect(() => {
    if (s.signInExpired) onSignInExpired?.();
  }, [s.signInExpired, onSignInExpired]);

  useEffect(() => {
    if (!s.lastReject) return;
    const text = rejectMessage(s.lastReject.reason);
    if (text) push(text, 'warn');
  }, [s.lastReject, push]);

  useEffect(() => {
    if (!s.takeoverResult) return;
    const message = takeoverMessage(s.takeoverResult.outcome, s.takeoverResult.byName);
    if (message) push(message.text, message.kind);
    sessionRef.current.clearTakeoverResult();
  }, [s.takeoverResult, push]);

  useEffect(() => {
    if (!s.holderLost) return;
    const text = holderLostMessage(s.holderLost.reason, s.holderLost.byName);
    if (text) push(text, 'warn');
  }, [s.holderLost, push]);

  // ---- clicks in the editor: comment anchors, checker underlines

  useEffect(() => {
    if (!editor) return;
    const dom = editor.view.dom;
    const onClick = (e: MouseEvent) => {
      const el = e.target instanceof Element ? e.target : null;
      if (!el) return;
      const thread = el.closest('[data-thread-id]');
      if (thread && dom.contains(thread)) {
        setActiveThread(thread.getAttribute('data-thread-id'));
        return;
      }
      if (!el.closest('.np-lint')) {
        setCheckerCard(null);
        setActiveThread(null);
        return;
      }
      const pos = editor.view.posAtCoords({ left: e.clientX, top: e.clientY });
      const hit = pos ? lintHitAt(editor, pos.pos) : null;
      setCheckerCard(hit ? { hit, at: { x: e.clientX, y: e.clientY } } : null);
    };
    dom.addEventListener('click', onClick);
    return () => dom.removeEventListener('click', onClick);
  }, [editor]);

  useEffect(() => {
    if (editor && !editor.isDestroyed) highlightActiveThread(editor, activeThread);
  }, [editor, activeThread, threads]);

  useEffect(() => {
    if (!preview) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setPreview(null);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [preview]);

  // ---- actions

  const applySuggestion = (suggestion: string) => {
    if (!editor || !checkerCard || !live) return;
    // the text may have changed under the card: then the suggestion no longer fits
    const range = hitRangeIfUnchanged(editor, checkerCard.hit);
    setCheckerCard(null);
    if (!range) return;
    const { from, to } = range;
    const chain = editor.chain().focus().setMeta('provenanceSource', 'autocorrect');
    // inserted as plain text: a suggestion is the checker's answer, never markup
    (suggestion ? chain.command(({ tr }) => (tr.insertText(suggestion, from, to), true)) : chain.deleteRange({ from, to })).run();
  };

  const ignoreFinding = (kind: 'word' | 'lint') => {
    resetLintCheckers();
    push(kind === 'word' ? 'Added to your dictionary.' : 'That suggestion will not be made again.', 'info');
    setCheckerCard(null);
  };

  const openLinkDialog = (target: LinkRange | null) => {
    linkTargetRef.current = target;
    setLinkTarget(target);
    setLinkOpen(true);
  };

  const submitLink = (href: string) => {
    if (editor && !editor.isDestroyed) applyLink(editor, href, linkTargetRef.current);
    linkTargetRef.current = null;
    setLinkTarget(null);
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
  const showRail = !preview && !historyShown;

  return (
    <TooltipProvider delayDuration={400}>
      <div className="flex h-full min-h-0 flex-col bg-muted/30" data-editor-page data-editable={live ? 'true' : 'false'}>
        <header className="np-page-header flex h-14 shrink-0 items-center gap-1.5 border-b bg-background px-3">
          <Button variant="ghost" size="sm" onClick={onBack} className="shrink-0 px-2 lg:px-3" aria-label="Documents">
            <ArrowLeft aria-hidden />
            <span className="hidden lg:inline">Documents</span>
          </Button>
          <HeaderTip tip={briefShown ? 'Hide the brief' : 'Show the brief'}>
            <Button
              variant="ghost"
              size="sm"
              aria-pressed={briefShown}
              className={cn('shrink-0 px-2 lg:px-3', briefShown && 'bg-accent text-accent-foreground')}
              onClick={() => setBriefShown((v) => !v)}
            >
              <PanelLeft aria-hidden />
              <span className="hidden lg:inline">{briefShown ? 'Hide brief' : 'Show brief'}</span>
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
          <HeaderTip tip="How this document was written" soon={!available.analysis}>
            <Button variant="ghost" size="sm" className="shrink-0 px-2 xl:px-3" aria-label="Show analysis" onClick={() => setAnalysisOpen(true)}>
              <BarChart3 aria-hidden />
              <span className="hidden xl:inline">Show analysis</span>
            </Button>
          </HeaderTip>
          {managing || reply?.isAssignee ? (
            <HeaderTip tip="Publish a public read-only link" soon={!available.share}>
              <Button variant="ghost" size="sm" className="shrink-0 px-2 xl:px-3" aria-label="Share" onClick={() => setShareOpen(true)}>
                <Globe aria-hidden />
                <span className="hidden xl:inline">Share</span>
              </Button>
            </HeaderTip>
          ) : null}
          {reply ? (
            <div className="shrink-0">
              <WithWordCount editor={editor}>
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
          <HeaderTip tip="Comment on the selection" soon={!available.comments}>
            <Button
              variant="ghost"
              size="sm"
              className="shrink-0 px-2"
              aria-label="Comment on the selection"
              disabled={!editor || !hasSelection}
              onMouseDown={(e) => e.preventDefault()}
              onClick={startComment}
            >
              <MessageSquare aria-hidden />
              {openThreads ? <span className="text-xs tabular-nums">{openThreads}</span> : null}
            </Button>
          </HeaderTip>
          <HeaderTip tip="Version history" soon={!available.history}>
            <Button
              variant="ghost"
              size="icon"
              aria-label="Version history"
              aria-pressed={historyShown}
              className={cn('h-8 w-8 shrink-0', historyShown && 'bg-accent text-accent-foreground')}
              onClick={() => {
                setHistoryShown((v) => !v);
                setPreview(null);
              }}
            >
              <History aria-hidden />
            </Button>
          </HeaderTip>
          {managing ? (
            <HeaderTip tip="Delete this document" soon={!available.bin}>
              <Button variant="ghost" size="icon" aria-label="Delete this document" className="h-8 w-8 shrink-0" onClick={() => setBinOpen(true)}>
                <Trash2 aria-hidden />
              </Button>
            </HeaderTip>
          ) : null}
          <span className="ml-1 shrink-0">
            <LiveSaveIndicator source={s.statusSource} />
          </span>
        </header>

        {s.youHold ? <EditRequestPopup holder={s.holder} onRespond={s.respondToRequest} /> : null}
        {isEditingElsewhere(holderCtx) ? (
          <EditingElsewhereBar onClaim={s.claimEdit} />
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
            if (s.putBack(id)) editor?.commands.focus();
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
        {content.error ? (
          <p role="alert" className="shrink-0 border-b bg-destructive/5 px-4 py-2 text-sm text-destructive">
            {content.error}
          </p>
        ) : null}
        {!preview ? (
          <div className="shrink-0 border-b bg-background">
            <EditorToolbar
              editor={editor}
              disabled={!live}
              onLink={() => openLinkDialog(null)}
              onImage={() => void chooseAndUploadImage({ editor, docId, replace: false, notify: push })}
              onDictionary={desktop ? () => setDictionaryOpen(true) : undefined}
              soon={{ image: !available.images, dictionary: !available.dictionary }}
            />
          </div>
        ) : null}

        <div className="flex min-h-0 flex-1">
          {briefShown ? (
            <BriefPanel
              brief={brief}
              status={status}
              dueAt={typeof document_.dueAt === 'string' ? document_.dueAt : null}
              onClose={() => setBriefShown(false)}
            />
          ) : null}
          <main ref={setScroller} className="scroll-slim relative min-w-0 flex-1 overflow-y-auto px-4 sm:px-6" data-scroller>
            <div className={cn('flex min-h-full gap-6', !historyShown && 'lg:pr-80')}>
              <div className={cn('np-page', !live && !preview && 'opacity-90')} data-editable={live ? 'true' : 'false'}>
                {preview ? <VersionPreview docId={docId} doc={preview.doc} /> : <EditorContent editor={editor} />}
              </div>
              {showRail ? (
                <CommentsRail
                  docId={docId}
                  editor={editor}
                  canEdit={live}
                  threads={threads}
                  reload={reloadThreads}
                  activeThread={activeThread}
                  onSelectThread={setActiveThread}
                  scroller={scroller}
                  pending={commentTarget}
                  onCancelPending={() => setCommentTarget(null)}
                  onCreated={(id) => {
                    setCommentTarget(null);
                    setActiveThread(id);
                  }}
                  onNotice={(text) => push(text, 'warn')}
                />
              ) : null}
            </div>
          </main>
          {historyShown ? (
            <VersionHistoryPanel
              docId={docId}
              canEdit={live}
              previewVersion={preview?.version ?? null}
              onPreview={(version, doc) => setPreview(version === null ? null : { version, doc })}
              onRestored={() => {
                push('Restored. The change is recorded in the history.', 'info');
                // the server moved past this editor's version: start again from its copy
                s.refreshFromSnapshot();
              }}
              onClose={() => {
                setHistoryShown(false);
                setPreview(null);
                editor?.commands.focus();
              }}
            />
          ) : null}
        </div>

        {!preview && !commentTarget ? (
          <SelectionBubble
            editor={editor}
            docId={docId}
            canComment={canComment}
            commentSoon={!available.comments}
            onComment={startComment}
            onClipboardFailed={() => push('Could not reach the system clipboard.', 'warn')}
          />
        ) : null}
        {checkerCard && !preview ? (
          <LintHitCard
            hit={checkerCard.hit}
            at={checkerCard.at}
            canEdit={live}
            onApply={applySuggestion}
            onIgnored={ignoreFinding}
            onDismiss={() => setCheckerCard(null)}
          />
        ) : null}
        {!preview ? (
          <>
            <LinkBubble editor={editor} editable={live} onEdit={(href, from, to) => openLinkDialog({ href, from, to })} />
            <TableTools editor={editor} editable={live} />
            <ImageToolbar
              editor={editor}
              editable={live}
              onReplace={() => void chooseAndUploadImage({ editor, docId, replace: true, notify: push })}
              onCopy={(imageId) => void copyImageToClipboard(docId, imageId, push)}
            />
          </>
        ) : null}

        <Dialog open={analysisOpen} onOpenChange={setAnalysisOpen}>
          <DialogContent className="max-h-[85vh] max-w-3xl overflow-y-auto" onCloseAutoFocus={focusText}>
            <DialogHeader>
              <DialogTitle>How this document was written</DialogTitle>
              <DialogDescription>Rebuilt from the record of the writing itself, in the order it happened.</DialogDescription>
            </DialogHeader>
            {analysisOpen ? <WritingAnalysis docId={docId} /> : null}
          </DialogContent>
        </Dialog>
        <ShareDialog docId={docId} open={shareOpen} onOpenChange={setShareOpen} onError={(text) => push(text, 'warn')} onCloseAutoFocus={focusText} />
        {desktop ? (
          <DictionaryDialog
            open={dictionaryOpen}
            onOpenChange={setDictionaryOpen}
            onChanged={resetLintCheckers}
            onClosed={() => editor && !editor.isDestroyed && editor.commands.focus()}
          />
        ) : null}
        <LinkDialog
          open={linkOpen}
          initialHref={linkTarget?.href ?? ''}
          onOpenChange={(open) => {
            setLinkOpen(open);
            if (!open) setLinkTarget(null);
          }}
          onSubmit={submitLink}
          onClosed={() => editor && !editor.isDestroyed && editor.commands.focus()}
        />
        {managing && docTitle !== null ? (
          <WithWordCount editor={editor}>
            {(words) => (
              <MoveToBinDialog
                docId={docId}
                title={title}
                wordCount={words}
                open={binOpen}
                onOpenChange={setBinOpen}
                onDeleted={onBack}
                returnFocus={() => editor?.commands.focus()}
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
