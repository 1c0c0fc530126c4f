import { useEffect, useState, type FormEvent } from 'react';
import { Loader2 } from 'lucide-react';
import { apiRequest } from '@/services/api';
import { requestBody, workspaceNameSchema } from '@/contract';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { useBusyAction } from '../useBusyAction';

export function NewWorkspaceDialog({
  open,
  onOpenChange,
  onCreated,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: () => Promise<void> | void;
}) {
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, run] = useBusyAction();

  useEffect(() => {
    if (open) {
      setName('');
      setError(null);
    }
  }, [open]);

  const create = (e?: FormEvent) => {
    e?.preventDefault();
    const trimmed = name.trim();
    if (!trimmed) {
      setError('Give the workspace a name.');
      return;
    }
    void run(async () => {
      setError(null);
      try {
        await apiRequest('/workspaces', { method: 'POST', body: requestBody(workspaceNameSchema, { name: trimmed }) });
      } catch {
        setError('Could not create the workspace.');
        return;
      }
      // The workspace exists now: a failed refresh afterwards is not a failed creation.
      try {
        await onCreated();
      } catch {
        /* the next poll catches up */
      }
      onOpenChange(false);
    });
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <DialogContent className="sm:max-w-md">
        <form onSubmit={create} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>New workspace</DialogTitle>
            <DialogDescription>A place for related documents, with its own members and labels.</DialogDescription>
          </DialogHeader>
          <div className="space-y-1.5">
            <Label htmlFor="ws-name">Name</Label>
            <Input id="ws-name" name="ws-name" placeholder="Blog" autoFocus value={name} onChange={(e) => setName(e.target.value)} />
            {error && (
              <p role="alert" className="text-sm text-destructive">
                {error}
              </p>
            )}
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)} busy={busy}>
              Cancel
            </Button>
            <Button type="submit" busy={busy}>
              {busy && <Loader2 className="animate-spin" aria-hidden />}
              Create workspace
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
