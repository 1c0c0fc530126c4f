import { useState } from 'react';
import { CircleCheck, Loader2, RotateCcw, Send, Undo2 } from 'lucide-react';
import { textLimits, type DocumentStatus } from '@/contract';
import { apiPath, apiRequest } from '@/services/api';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { useFocusStaysNear } from '@/ui/focus-fallback';
import { Textarea } from '@/ui/textarea';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { useBusyAction } from '../useBusyAction';
import { barCase, transitionBody, transitionErrorText } from './moves';

export interface WorkflowBarProps {
  docId: string;
  status: string | null | undefined;
  runsWork: boolean;
  isAssignee: boolean;
  approvesOwnWork?: boolean;
  wordCount: number;
  onChanged: (status: string) => void;
  onError: (text: string) => void;
}

// The page's own tooltip; held by a wrapper, so it also shows for a disabled button.
function Tip({ tip, children }: { tip: string; children: React.ReactElement }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span className="inline-flex">
          {children}
        </span>
      </TooltipTrigger>
      <TooltipContent side="bottom">{tip}</TooltipContent>
    </Tooltip>
  );
}

/** The workflow moves that fit the user's part in the document. */
export function WorkflowBar({ docId, status, runsWork, isAssignee, approvesOwnWork, wordCount, onChanged, onError }: WorkflowBarProps) {
  const [busy, run] = useBusyAction();
  const [acting, setActing] = useState<string | null>(null);
  const [sendBackOpen, setSendBackOpen] = useState(false);
  const [note, setNote] = useState('');
  const view = barCase({ status, runsWork, isAssignee, approvesOwnWork });
  // a move replaces the button that made it: its focus goes on to the page's text or the control in its place
  const keepFocus = useFocusStaysNear(view.kind);

  const move = (to: DocumentStatus, withNote?: string) =>
    run(async () => {
      setActing(to);
      let next: string;
      try {
        const answer = await apiRequest<{ document?: { status?: string } }>(
          apiPath`/documents/${docId}/transition`,
          { method: 'POST', body: transitionBody(to, withNote) },
        );
        next = typeof answer?.document?.status === 'string' ? answer.document.status : to;
      } catch (err) {
        onError(transitionErrorText(err, to));
        return;
      } finally {
        setActing(null);
      }
      setSendBackOpen(false);
      setNote('');
      // The move has been made; a failure in what the page does next is not a failed move.
      try {
        onChanged(next);
      } catch (err) {
        console.error(err);
      }
    });

  const icon = (to: string, Icon: typeof Send) =>
    busy && acting === to ? <Loader2 className="animate-spin" aria-hidden /> : <Icon aria-hidden />;
  const empty = wordCount <= 0;

  let body: JSX.Element | null;
  switch (view.kind) {
    case 'markApproved':
      body = (
        <Tip tip={empty ? 'Write something first' : 'Mark this as approved'}>
          <Button size="sm" disabled={empty} busy={busy} onClick={() => move('approved')}>
            {icon('approved', CircleCheck)}
            Mark as approved
          </Button>
        </Tip>
      );
      break;
    case 'sendForReview':
      body = (
        <Tip tip={empty ? 'Write something first' : 'Send this for review'}>
          <Button size="sm" disabled={empty} busy={busy} onClick={() => move('in_review')}>
            {icon('in_review', Send)}
            Send for review
          </Button>
        </Tip>
      );
      break;
    case 'review':
      body = (
        <>
          <Button size="sm" variant="ghost" busy={busy} onClick={() => setSendBackOpen(true)}>
            {icon('in_progress', Undo2)}
            Send back
          </Button>
          <Button size="sm" busy={busy} onClick={() => move('approved')}>
            {icon('approved', CircleCheck)}
            Approve
          </Button>
        </>
      );
      break;
    case 'waiting':
      body = <span className="text-sm text-muted-foreground">Waiting on a review</span>;
      break;
    case 'reopen':
      body = (
        <Tip tip="Put this back with the writer">
          <Button size="sm" variant="ghost" busy={busy} onClick={() => move('in_progress')}>
            {icon('in_progress', RotateCcw)}
            Reopen
          </Button>
        </Tip>
      );
      break;
    case 'assignWriter':
      body = <span className="text-sm text-muted-foreground">Assign a writer to begin</span>;
      break;
    default:
      body = null;
  }
  if (body == null) return null;

  return (
    <div className="flex items-center gap-2" data-testid="workflow-bar" data-case={view.kind} onFocus={keepFocus}>
      {body}
      <Dialog open={sendBackOpen} onOpenChange={(open) => !busy && setSendBackOpen(open)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Send back for changes</DialogTitle>
            <DialogDescription>
              This returns the document to the writer. The note is kept with the record of what happened.
            </DialogDescription>
          </DialogHeader>
          <div className="space-y-1">
            <Textarea
              rows={4}
              autoFocus
              className="resize-none"
              placeholder="What needs to change?"
              maxLength={textLimits.note}
              aria-label="What needs to change?"
              value={note}
              onChange={(e) => setNote(e.target.value)}
            />
            {note.length > textLimits.note - 200 && (
              <p className="text-right text-xs tabular-nums text-muted-foreground">
                {note.length} / {textLimits.note}
              </p>
            )}
          </div>
          <DialogFooter>
            <Button variant="outline" busy={busy} onClick={() => setSendBackOpen(false)}>
              Cancel
            </Button>
            <Button busy={busy} onClick={() => move('in_progress', note)}>
              {busy && <Loader2 className="animate-spin" aria-hidden />}
              Send back
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
