import { AlertTriangle, Trash2 } from 'lucide-react';
import { textLimits } from '@/contract';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { Separator } from '@/ui/separator';
import { Section } from './SettingsSection';
import type { WorkspaceSettings } from './useWorkspaceSettings';

// The admins' tab: the workspace's name, and its deletion behind typing that name.
export function WorkspaceTab({ workspaceName, busy, workspace }: { workspaceName: string; busy: boolean; workspace: WorkspaceSettings['workspace'] }) {
  return (
    <div className="space-y-6">
      <Section title="Name" hint="What everybody here sees in their list of workspaces.">
        <div className="flex gap-2">
          <Input id="ws-rename" name="ws-rename" aria-label="Workspace name" maxLength={textLimits.workspaceName} value={workspace.newName} onChange={(e) => workspace.setNewName(e.target.value)} />
          <Button className="shrink-0" disabled={!workspace.newName.trim() || workspace.newName.trim() === workspaceName} busy={busy} onClick={workspace.rename}>
            Rename
          </Button>
        </div>
      </Section>
      <Separator />
      <div className="space-y-3 rounded-md border border-destructive/30 p-4">
        <div className="flex items-start gap-2.5">
          <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0 text-destructive" aria-hidden />
          <div>
            <p className="text-sm font-semibold">Delete this workspace</p>
            <p className="text-xs text-muted-foreground">
              Every document in it goes too, along with its full writing record. That record is the evidence of authorship and cannot be
              reconstructed.
            </p>
          </div>
        </div>
        <div className="space-y-1.5">
          <Label htmlFor="confirm" className="font-normal">
            Type <span className="font-mono font-medium">{workspaceName}</span> to confirm
          </Label>
          <Input id="confirm" name="confirm" placeholder={workspaceName} autoComplete="off" value={workspace.confirm} onChange={(e) => workspace.setConfirm(e.target.value)} />
        </div>
        <Button variant="destructive" disabled={workspace.confirm !== workspaceName} busy={busy} onClick={workspace.deleteWorkspace}>
          <Trash2 aria-hidden />
          Delete workspace
        </Button>
      </div>
    </div>
  );
}
