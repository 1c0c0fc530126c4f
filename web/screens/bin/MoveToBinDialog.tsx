import { useEffect, useState } from 'react';
import { Loader2, Undo2 } from 'lucide-react';
import { apiPath, apiRequest } from '@/services/api';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Separator } from '@/ui/separator';
import { useBusyAction } from '../useBusyAction';
import { destroyedText, keptText } from './binText';
import { knownRetention, rememberRetention } from './retention';

export interface MoveToBinDialogProps {
  docId: string;
  title: string;
  wordCount: number | null | undefined;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onDeleted: () => void;
  /** Sends the focus elsewhere when the dialog closes (the editor: its text) by preventing the default return to what opened it. */
  onCloseAutoFocus?: (event: Event) => void;
}

export function MoveToBinDialog({ docId, title, wordCount, open, onOpenChange, onDeleted, onCloseAutoFocus }: MoveToBinDialogProps) {
  const [busy, run] = useBusyAction();
  const [error, setError] = useState<string | null>(null);
  const [days, setDays] = useState(knownRetention);

  useEffect(() => {
    if (!open) return;
    setError(null);
    setDays(knownRetention());
  }, [open]);

  const move = () =>
    void run(async () => {
      setError(null);
      let answer: { retentionDays?: unknown } | undefined;
      try {
        answer = await apiRequest(apiPath`/documents/${docId}`, { method: 'DELETE' });
      } catch {
        setError('Could not move this document to the bin.');
        return;
      }
      rememberRetention(answer?.retentionDays);
      setDays(knownRetention());
      onOpenChange(false);
      onDeleted();
    });

  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <DialogContent
        className="sm:max-w-md"
        data-testid="move-to-bin"
        onCloseAutoFocus={onCloseAutoFocus}
      >
        <DialogHeader>
          <DialogTitle>Move to the bin</DialogTitle>
          <DialogDescription>
            <span className="font-medium text-foreground">{title}</span> leaves the workspace and waits in the bin.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-3 rounded-md border p-4 text-sm">
          <div className="flex items-start gap-2.5">
            <Undo2 className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
            <div className="space-y-1">
              <p className="font-medium">You can put this back.</p>
              <p className="text-muted-foreground" data-testid="kept-text">
                {keptText(days, wordCount)}
              </p>
            </div>
          </div>
          <Separator />
          <p className="text-muted-foreground" data-testid="destroyed-text">
            {destroyedText(days)}
          </p>
        </div>
        {error && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
        <DialogFooter>
          <Button variant="ghost" busy={busy} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button variant="destructive" busy={busy} onClick={move}>
            {busy && <Loader2 className="animate-spin" aria-hidden />}
            Move to the bin
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
