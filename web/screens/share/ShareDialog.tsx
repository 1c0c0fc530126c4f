import { useEffect, useRef, useState } from 'react';
import { Check, Copy, FileDown, Globe, Link2Off, Loader2, RotateCw } from 'lucide-react';
import { exportAnswerSchema, shareAnswerSchema } from '@/contract';
import type { Share } from '@/contract';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { useBusyAction } from '@/screens/useBusyAction';
import { writeClipboardText } from './clipboard';
import { Button } from '@/ui/button';
import { Checkbox } from '@/ui/checkbox';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { shareLink } from './links';
import { saveExportFile } from './saveExport';

const COPIED_MS = 2000;

export async function exportDocument(path: string): Promise<boolean> {
  return saveExportFile(exportAnswerSchema.parse(await apiRequest(path)));
}

export interface ShareDialogProps {
  docId: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onError: (text: string) => void;
  // where the focus goes when the dialog has closed (the editor page: its text)
  onCloseAutoFocus?: (event: Event) => void;
}

type Switches = Partial<Pick<Share, 'includeAnalysis' | 'allowExport'>>;

export function ShareDialog({ docId, open, onOpenChange, onError, onCloseAutoFocus }: ShareDialogProps) {
  const [share, setShare] = useState<Share | null>(null);
  const [checking, setChecking] = useState(false);
  // A check that failed says nothing about the share: it is never shown as "no share".
  const [loadFailed, setLoadFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [saving, runSave] = useBusyAction();
  const [exporting, runExport] = useBusyAction();
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<number>();
  const begin = useLatestRequest();
  const sharePath = apiPath`/documents/${docId}/share`;

  const clearCopied = () => {
    window.clearTimeout(copiedTimer.current);
    setCopied(false);
  };
  useEffect(() => () => window.clearTimeout(copiedTimer.current), []);

  useEffect(() => {
    if (!open) {
      clearCopied();
      setLoadFailed(false);
      return;
    }
    const isLatest = begin();
    setChecking(true);
    apiRequest(sharePath)
      .then((a) => ({ share: shareAnswerSchema.parse(a).share ?? null }))
      .catch(() => null)
      .then((loaded) => {
        if (!isLatest()) return;
        if (loaded) setShare(loaded.share);
        setLoadFailed(!loaded);
        setChecking(false);
      });
  }, [open, sharePath, begin, attempt]);

  const change = (given: Switches) =>
    runSave(async () => {
      const body = {
        includeAnalysis: given.includeAnalysis ?? share?.includeAnalysis ?? true,
        allowExport: given.allowExport ?? share?.allowExport ?? true,
      };
      try {
        const answer = shareAnswerSchema.parse(await apiRequest(sharePath, { method: 'POST', body }));
        setShare(answer.share ?? null);
      } catch {
        onError('That document could not be shared.');
      }
    });

  const withdraw = () =>
    runSave(async () => {
      try {
        await apiRequest(sharePath, { method: 'DELETE' });
        setShare(null);
        clearCopied();
      } catch {
        onError('The link could not be withdrawn.');
      }
    });

  const reset = () =>
    runSave(async () => {
      try {
        const answer = shareAnswerSchema.parse(await apiRequest(apiPath`/documents/${docId}/share/reset`, { method: 'POST' }));
        setShare(answer.share ?? null);
        clearCopied();
      } catch {
        onError('The address could not be reset.');
      }
    });

  const exportWord = () =>
    runExport(async () => {
      try {
        await exportDocument(apiPath`/documents/${docId}/export/docx`);
      } catch {
        onError('That document could not be exported.');
      }
    });

  const copy = async () => {
    if (!share) return;
    try {
      await writeClipboardText(shareLink(share.token));
      clearCopied();
      setCopied(true);
      copiedTimer.current = window.setTimeout(() => setCopied(false), COPIED_MS);
    } catch {
      onError('Could not reach the system clipboard.');
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" data-testid="share-dialog" onCloseAutoFocus={onCloseAutoFocus}>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Globe className="h-4 w-4" aria-hidden /> Share this document
          </DialogTitle>
          <DialogDescription>Anyone with the link can read it. Comments, the brief and the assignee are not included.</DialogDescription>
        </DialogHeader>

        <div className="flex items-center justify-between gap-3 rounded-lg border p-3">
          <div className="min-w-0">
            <p className="text-sm font-medium">Export</p>
            <p className="text-xs text-muted-foreground">A copy with the text, formatting and images.</p>
          </div>
          <Button variant="outline" size="sm" busy={exporting} onClick={() => void exportWord()}>
            {exporting ? <Loader2 className="animate-spin" aria-hidden /> : <FileDown aria-hidden />} Word
          </Button>
        </div>

        {loadFailed ? (
          <div className="space-y-3" data-testid="share-failed">
            <p role="alert" className="rounded-md border border-destructive/30 bg-destructive/10 px-3 py-2 text-sm text-destructive">
              The link could not be checked. Nothing has been changed.
            </p>
            {/* stays in place (and focused) while the next check runs */}
            <Button variant="outline" busy={checking} onClick={() => setAttempt((n) => n + 1)}>
              {checking ? <Loader2 className="animate-spin" aria-hidden /> : <RotateCw aria-hidden />} Try again
            </Button>
          </div>
        ) : checking ? (
          <p className="flex items-center gap-2 text-sm text-muted-foreground" data-testid="share-checking">
            <Loader2 className="h-4 w-4 animate-spin" aria-hidden /> Checking…
          </p>
        ) : !share ? (
          <div className="space-y-3" data-testid="share-none">
            <p className="text-sm text-muted-foreground">A link has not been created yet.</p>
            <Button busy={saving} onClick={() => void change({})}>
              {saving ? <Loader2 className="animate-spin" aria-hidden /> : null} Create a public link
            </Button>
          </div>
        ) : (
          <div className="space-y-4" data-testid="share-live">
            <div className="flex items-center gap-2">
              <code className="min-w-0 flex-1 truncate rounded-md border bg-muted px-2 py-1.5 text-xs" data-testid="share-link" title={shareLink(share.token)}>
                {shareLink(share.token)}
              </code>
              <Button variant="outline" size="icon" aria-label="Copy the link" title="Copy the link" onClick={() => void copy()} data-copied={String(copied)}>
                {copied ? <Check aria-hidden /> : <Copy aria-hidden />}
              </Button>
            </div>
            <SwitchRow
              id="share-analysis"
              label="Show how it was written"
              hint="Adds the work summary, the replay and the integrity report."
              checked={share.includeAnalysis}
              busy={saving}
              onChange={(v) => void change({ includeAnalysis: v })}
            />
            <SwitchRow
              id="share-export"
              label="Allow downloading a copy"
              hint="Adds a Word download button to the public page."
              checked={share.allowExport}
              busy={saving}
              onChange={(v) => void change({ allowExport: v })}
            />
            <div className="space-y-3 rounded-lg border border-destructive/30 bg-destructive/5 p-3">
              <p className="text-xs text-muted-foreground">
                Withdrawing closes the page. Sharing again reopens the same link for anyone who still has it - use a new address to retire it for good.
              </p>
              <div className="flex gap-2">
                <Button variant="outline" size="sm" busy={saving} onClick={() => void withdraw()}>
                  <Link2Off aria-hidden /> Withdraw
                </Button>
                <Button variant="outline" size="sm" busy={saving} title="Retire this address and issue a new one" onClick={() => void reset()}>
                  <RotateCw aria-hidden /> New address
                </Button>
              </div>
            </div>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}

function SwitchRow(props: { id: string; label: string; hint: string; checked: boolean; busy: boolean; onChange: (v: boolean) => void }) {
  return (
    <div className="flex items-start gap-3">
      {/* keeps the focus while its change is saved; the box stays as the server has it */}
      <Checkbox
        id={props.id}
        checked={props.checked}
        aria-disabled={props.busy || undefined}
        onCheckedChange={(v) => !props.busy && props.onChange(v === true)}
        className="mt-0.5"
      />
      <label htmlFor={props.id} className="space-y-0.5">
        <span className="block text-sm font-medium">{props.label}</span>
        <span className="block text-xs text-muted-foreground">{props.hint}</span>
      </label>
    </div>
  );
}

export default ShareDialog;
