import { hasPermission } from '@/contract';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/ui/tabs';
import { LabelsTab } from './LabelsTab';
import { PeopleTab } from './PeopleTab';
import { Section } from './SettingsSection';
import { useWorkspaceSettings } from './useWorkspaceSettings';
import { WorkspaceLogbook } from './WorkspaceLogbook';
import { WorkspaceTab } from './WorkspaceTab';

export interface WorkspaceSettingsDialogProps {
  workspaceId: string;
  workspaceName: string;
  role: string | null | undefined;
  currentUserId: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onChanged: () => Promise<void> | void;
  onDeleted: () => Promise<void> | void;
}

export function WorkspaceSettingsDialog({
  workspaceId,
  workspaceName,
  role,
  currentUserId,
  open,
  onOpenChange,
  onChanged,
  onDeleted,
}: WorkspaceSettingsDialogProps) {
  const admin = role === 'admin';
  const mayLabel = hasPermission(role, 'workspace.labels');
  const mayReadLog = hasPermission(role, 'workspace.log');
  const settings = useWorkspaceSettings({ workspaceId, workspaceName, role, open, onOpenChange, onChanged, onDeleted });
  const { lists, error, busy } = settings;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="flex max-h-[85vh] flex-col gap-0 p-0 sm:max-w-[42rem]" data-testid="workspace-settings">
        <DialogHeader className="border-b px-6 pb-4 pt-6">
          <DialogTitle>Workspace settings</DialogTitle>
          <DialogDescription className="truncate">{workspaceName}</DialogDescription>
        </DialogHeader>
        <div className="scroll-slim min-h-0 flex-1 overflow-y-auto px-6 pb-6 pt-4">
          {error && (
            <p role="alert" className="mb-3 rounded-md border border-destructive/30 bg-destructive/10 px-3 py-2 text-sm text-destructive">
              {error}
            </p>
          )}
          <Tabs value={settings.tab} onValueChange={settings.setTab}>
            <TabsList>
              <TabsTrigger value="people">People</TabsTrigger>
              <TabsTrigger value="labels">Labels</TabsTrigger>
              {mayReadLog && <TabsTrigger value="logbook">Logbook</TabsTrigger>}
              {admin && <TabsTrigger value="workspace">Workspace</TabsTrigger>}
            </TabsList>

            <TabsContent value="people">
              <PeopleTab
                members={lists.members}
                invitations={lists.invitations}
                currentUserId={currentUserId}
                role={role}
                admin={admin}
                roles={settings.roles}
                mayInvite={settings.mayInvite}
                busy={busy}
                copied={settings.copied}
                people={settings.people}
              />
            </TabsContent>

            <TabsContent value="labels">
              <LabelsTab labelList={lists.labels} mayLabel={mayLabel} busy={busy} labels={settings.labels} />
            </TabsContent>

            {mayReadLog && (
              <TabsContent value="logbook">
                <Section title="Logbook" hint="Who changed the workspace, and when. Kept for good; times are UTC.">
                  <WorkspaceLogbook workspaceId={workspaceId} />
                </Section>
              </TabsContent>
            )}

            {admin && (
              <TabsContent value="workspace">
                <WorkspaceTab workspaceName={workspaceName} busy={busy} workspace={settings.workspace} />
              </TabsContent>
            )}
          </Tabs>
        </div>
      </DialogContent>
    </Dialog>
  );
}
