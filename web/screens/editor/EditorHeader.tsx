import { ArrowLeft, BarChart3, Globe, History, PanelLeft, Trash2 } from 'lucide-react';
import type { Editor } from '@tiptap/react';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import { StatusBadge, WorkflowBar } from '@/screens/workflow';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { CommentButton } from './comments';
import { HeaderFigures, WithWordCount, sameEmptiness } from './HeaderFigures';
import { HeaderTip } from './HeaderTip';
import { HolderPresence, ViewOnlyBadge } from './HolderViews';
import type { ToastKind } from './messages';
import { LiveSaveIndicator, NotSavedIndicator } from './SessionStatus';
import { DocumentTitleField } from './slots';
import type { useDocumentDialogs } from './useDocumentDialogs';
import type { useVersionHistory } from './versions';

function statusToast(status: string): string {
  if (status === 'in_review') return 'Sent for review.';
  if (status === 'approved') return 'Approved.';
  return 'Back with the writer.';
}

export interface EditorHeaderProps {
  docId: string;
  session: DocumentSessionApi;
  editor: Editor | null;
  title: string;
  number: number | null;
  status: string | null;
  target: string | undefined;
  managing: boolean;
  webReadOnly: boolean;
  openThreads: number;
  dialogs: ReturnType<typeof useDocumentDialogs>;
  history: ReturnType<typeof useVersionHistory>;
  push: (text: string, kind: ToastKind) => void;
  onBack: () => void;
  onRenamed: (title: string) => void;
  onComment: () => void;
}

// The page's header: back, the brief, the title, the workflow, the figures and the header's tools.
export function EditorHeader({
  docId,
  session: s,
  editor,
  title,
  number,
  status,
  target,
  managing,
  webReadOnly,
  openThreads,
  dialogs,
  history,
  push,
  onBack,
  onRenamed,
  onComment,
}: EditorHeaderProps) {
  const reply = s.session;
  const onWorkflowChanged = (next: string) => {
    s.patchDocument(next === 'in_review' ? { status: next, reviewNote: undefined, reviewNoteByName: undefined } : { status: next });
    push(statusToast(next), 'info');
  };

  return (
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
        onRenamed={onRenamed}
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
      <CommentButton editor={editor} openThreads={openThreads} onComment={onComment} />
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
  );
}
