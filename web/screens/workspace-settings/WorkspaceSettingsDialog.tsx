import { useCallback, useEffect, useRef, useState } from 'react';
import { AlertTriangle, Check, Copy, Link2, Loader2, MailCheck, Plus, Trash2, UserPlus } from 'lucide-react';
import {
  canGrantRole,
  defaultLabelColour,
  hasPermission,
  hexColourOr,
  invitationSchema,
  labelCreateSchema,
  labelUpdateSchema,
  memberRoleSchema,
  requestBody,
  roleLabels,
  textLimits,
  workspaceNameSchema,
  type WorkspaceRole,
} from '@/contract';
import { usePolling } from '@/hooks/usePolling';
import { apiPath, apiRequest } from '@/services/api';
import { invitationLink } from '@/services/appLink';
import { formatUtcDate } from '@/services/days';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { Separator } from '@/ui/separator';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/ui/tabs';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import { useCopied } from '@/hooks/useCopied';
import { changeError, firstInviteRole, grantable, LABEL_COLOURS, newLabelColour, ROLE_HINTS } from './settingsText';
import { useWorkspaceLists, type SettingsInvitation, type SettingsLabel, type SettingsMember } from './useWorkspaceLists';
import { WorkspaceLogbook } from './WorkspaceLogbook';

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

const labelColour = (c: unknown) => hexColourOr(c, defaultLabelColour);
const roleLabel = (role: string) => (roleLabels as Record<string, string>)[role] ?? role;

// The page's own tooltip, in place of a system title.
function Tip({ text, children }: { text: string; children: React.ReactElement }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent>{text}</TooltipContent>
    </Tooltip>
  );
}

function Section({ title, hint, children }: { title: string; hint: string; children: React.ReactNode }) {
  return (
    <section className="space-y-4">
      <div>
        <h3 className="text-sm font-semibold">{title}</h3>
        <p className="text-xs text-muted-foreground">{hint}</p>
      </div>
      {children}
    </section>
  );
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
  const roles = grantable(role);
  const mayInvite = roles.length > 0;
  const lists = useWorkspaceLists(workspaceId, mayInvite);
  const { quietReload, reload, halt, resume } = lists;

  const [tab, setTab] = useState('people');
  const [newName, setNewName] = useState(workspaceName);
  const [labelName, setLabelName] = useState('');
  const [inviteEmail, setInviteEmail] = useState('');
  const [inviteRole, setInviteRole] = useState<WorkspaceRole>(firstInviteRole(role));
  const [confirm, setConfirm] = useState('');
  const [lastInvite, setLastInvite] = useState<{ email: string; emailed: boolean } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [copied, copy] = useCopied();
  // Each action runs once at a time: a second press while its request is out is ignored.
  const running = useRef(new Set<string>());
  const [busyCount, setBusyCount] = useState(0);
  const busy = busyCount > 0;

  useEffect(() => {
    if (!open) return;
    setNewName(workspaceName);
    setError(null);
    setConfirm('');
    setInviteEmail('');
    setLastInvite(null);
    setInviteRole(firstInviteRole(role));
    resume();
    quietReload();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per opening, from what the dialog is given then
  }, [open, workspaceId, workspaceName]);

  useEffect(() => {
    if (open) setTab('people');
  }, [open, workspaceId]);

  usePolling(quietReload, open, lists.invitations.length > 0 ? 10_000 : 30_000);

  const act = useCallback(
    async (key: string, request: () => Promise<unknown>, followUp?: (answer: unknown) => void, { deletes = false } = {}) => {
      if (running.current.has(key)) return;
      running.current.add(key);
      setBusyCount((n) => n + 1);
      setError(null);
      // from the moment its deletion is asked for, the workspace is read no more
      if (deletes) halt();
      try {
        let answer: unknown;
        try {
          answer = await request();
        } catch (err) {
          setError(changeError(err));
          if (deletes) resume();
          quietReload();
          return;
        }
        // The change went through: what follows cannot make it a failure.
        if (deletes) {
          onOpenChange(false);
          await Promise.resolve(onDeleted()).catch(() => undefined);
          return;
        }
        await reload().catch(() => undefined);
        await Promise.resolve(onChanged()).catch(() => undefined);
        followUp?.(answer);
      } finally {
        running.current.delete(key);
        setBusyCount((n) => n - 1);
      }
    },
    [halt, onChanged, onDeleted, onOpenChange, quietReload, reload, resume],
  );

  const ws = apiPath`/workspaces/${workspaceId}`;

  const addLabel = () => {
    const name = labelName.trim();
    if (!name) return;
    void act(
      'label:add',
      () => apiRequest(`${ws}/labels`, { method: 'POST', body: requestBody(labelCreateSchema, { name, color: newLabelColour(lists.labels.length) }) }),
      () => setLabelName(''),
    );
  };
  const renameLabel = (label: SettingsLabel, text: string) => {
    const name = text.trim();
    if (!name || name === label.name) return;
    void act(`label:name:${label.id}`, () => apiRequest(apiPath`/labels/${label.id}`, { method: 'PATCH', body: requestBody(labelUpdateSchema, { name }) }));
  };
  const recolourLabel = (label: SettingsLabel, color: string) =>
    void act(`label:colour:${label.id}`, () => apiRequest(apiPath`/labels/${label.id}`, { method: 'PATCH', body: requestBody(labelUpdateSchema, { color }) }));
  const deleteLabel = (label: SettingsLabel) => void act(`label:delete:${label.id}`, () => apiRequest(apiPath`/labels/${label.id}`, { method: 'DELETE' }));
  const changeRole = (m: SettingsMember, next: WorkspaceRole) =>
    void act(`member:${m.userId}`, () => apiRequest(apiPath`/workspaces/${workspaceId}/members/${m.userId}`, { method: 'PATCH', body: requestBody(memberRoleSchema, { role: next }) }));
  const removeMember = (m: SettingsMember) =>
    void act(`member:${m.userId}`, () => apiRequest(apiPath`/workspaces/${workspaceId}/members/${m.userId}`, { method: 'DELETE' }));
  const invite = () => {
    const email = inviteEmail.trim();
    if (!email) return;
    void act(
      'invite',
      () => apiRequest(`${ws}/invitations`, { method: 'POST', body: requestBody(invitationSchema, { email, role: inviteRole }) }),
      (answer) => {
        setLastInvite({ email, emailed: (answer as { emailed?: unknown } | undefined)?.emailed === true });
        setInviteEmail('');
      },
    );
  };
  const revoke = (inv: SettingsInvitation) =>
    void act(`invitation:${inv.id}`, () => apiRequest(apiPath`/workspaces/${workspaceId}/invitations/${inv.id}`, { method: 'DELETE' }));
  const rename = () => {
    const name = newName.trim();
    if (!name || name === workspaceName) return;
    void act('rename', () => apiRequest(ws, { method: 'PATCH', body: requestBody(workspaceNameSchema, { name }) }));
  };
  const deleteWorkspace = () => {
    if (confirm !== workspaceName) return;
    void act('delete', () => apiRequest(ws, { method: 'DELETE' }), undefined, { deletes: true });
  };
  const copyLink = (inv: SettingsInvitation) => {
    if (!inv.token) return;
    copy(inv.id, invitationLink(inv.token)).catch(() => setError('We could not copy the link.'));
  };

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
          <Tabs value={tab} onValueChange={setTab}>
            <TabsList>
              <TabsTrigger value="people">People</TabsTrigger>
              <TabsTrigger value="labels">Labels</TabsTrigger>
              {mayReadLog && <TabsTrigger value="logbook">Logbook</TabsTrigger>}
              {admin && <TabsTrigger value="workspace">Workspace</TabsTrigger>}
            </TabsList>

            <TabsContent value="people">
              <Section title="People" hint="Everybody here sees every document in the workspace. What differs is who can change what.">
                <ul className="divide-y rounded-md border" data-testid="members">
                  {lists.members.map((m) => {
                    const you = m.userId === currentUserId;
                    return (
                      <li key={m.userId} className="flex items-center gap-3 px-3 py-2" data-member={m.email}>
                        <div className="min-w-0 flex-1">
                          <p className="truncate text-sm font-medium">
                            {m.name}
                            {you && <span className="ml-1.5 text-xs font-normal text-muted-foreground">you</span>}
                          </p>
                          <p className="truncate text-xs text-muted-foreground">{m.email}</p>
                        </div>
                        {admin && !you ? (
                          <>
                            <Select value={m.role} onValueChange={(v) => changeRole(m, v as WorkspaceRole)}>
                              <SelectTrigger className="h-8 w-28" aria-label={`Role of ${m.name}`}>
                                <SelectValue />
                              </SelectTrigger>
                              <SelectContent>
                                {(['admin', 'editor', 'writer'] as const).map((r) => (
                                  <SelectItem key={r} value={r}>
                                    {roleLabels[r]}
                                  </SelectItem>
                                ))}
                              </SelectContent>
                            </Select>
                            <Tip text={`Remove ${m.name}`}>
                              <Button variant="ghost" size="icon" className="h-8 w-8 text-muted-foreground" aria-label={`Remove ${m.name}`} onClick={() => removeMember(m)}>
                                <Trash2 />
                              </Button>
                            </Tip>
                          </>
                        ) : (
                          <Badge variant="secondary">
                            {roleLabel(m.role)}
                            {you ? ' · you' : ''}
                          </Badge>
                        )}
                      </li>
                    );
                  })}
                </ul>

                {mayInvite ? (
                  <div className="space-y-2 rounded-md border p-3">
                    <Label htmlFor="invite-email">Invite somebody</Label>
                    <div className="flex gap-2">
                      <Input
                        id="invite-email"
                        name="invite-email"
                        type="email"
                        placeholder="name@example.com"
                        value={inviteEmail}
                        onChange={(e) => setInviteEmail(e.target.value)}
                        onKeyDown={(e) => {
                          if (e.key === 'Enter') {
                            e.preventDefault();
                            invite();
                          }
                        }}
                      />
                      <Select value={inviteRole} onValueChange={(v) => setInviteRole(v as WorkspaceRole)}>
                        <SelectTrigger className="w-32 shrink-0" aria-label="Role to invite as">
                          <SelectValue />
                        </SelectTrigger>
                        <SelectContent>
                          {roles.map((r) => (
                            <SelectItem key={r} value={r}>
                              {roleLabels[r]}
                            </SelectItem>
                          ))}
                        </SelectContent>
                      </Select>
                      <Button className="shrink-0" disabled={busy || !inviteEmail.trim()} onClick={invite}>
                        {busy ? <Loader2 className="animate-spin" aria-hidden /> : <UserPlus aria-hidden />}
                        Invite
                      </Button>
                    </div>
                    <p className="text-xs text-muted-foreground">{ROLE_HINTS[inviteRole]} We email them the link where we can.</p>
                  </div>
                ) : (
                  <p className="text-sm text-muted-foreground">Ask an admin or an editor to invite somebody new.</p>
                )}

                {lastInvite &&
                  (lastInvite.emailed ? (
                    <p className="flex items-start gap-2 rounded-md border border-success/30 bg-success/10 px-3 py-2 text-sm" data-testid="invite-result">
                      <MailCheck className="mt-0.5 h-4 w-4 shrink-0 text-success" aria-hidden />
                      <span>
                        Invitation emailed to <span className="font-medium">{lastInvite.email}</span>. Copy the link below too if it does not arrive.
                      </span>
                    </p>
                  ) : (
                    <p className="flex items-start gap-2 rounded-md bg-muted px-3 py-2 text-sm" data-testid="invite-result">
                      <Link2 className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
                      <span>
                        Invitation created for <span className="font-medium">{lastInvite.email}</span>, but no mail was sent - send them the link below yourself.
                      </span>
                    </p>
                  ))}

                {lists.invitations.length > 0 && (
                  <div className="space-y-1.5">
                    <Label>Links not used yet</Label>
                    <ul className="space-y-1.5" data-testid="invitations">
                      {lists.invitations.map((inv) => (
                        <li key={inv.id} className="flex items-center gap-3 rounded-md border px-3 py-2" data-invitation={inv.email}>
                          <div className="min-w-0 flex-1">
                            <p className="truncate text-sm">{inv.email}</p>
                            <p className="truncate text-xs text-muted-foreground">
                              {roleLabel(inv.role)}
                              {typeof inv.invitedByName === 'string' && inv.invitedByName ? ` · invited by ${inv.invitedByName}` : ''}
                              {` · expires ${formatUtcDate(inv.expiresAt)}`}
                            </p>
                          </div>
                          {/* A link for a role the viewer may not grant is not theirs to hand out. */}
                          {inv.token && canGrantRole(role, inv.role) && (
                            <Button variant="outline" size="sm" onClick={() => copyLink(inv)}>
                              {copied === inv.id ? <Check className="text-success" aria-hidden /> : <Copy aria-hidden />}
                              {copied === inv.id ? 'Copied' : 'Copy link'}
                            </Button>
                          )}
                          <Tip text={`Cancel the invitation to ${inv.email}`}>
                            <Button
                              variant="ghost"
                              size="icon"
                              className="h-8 w-8 text-muted-foreground"
                              aria-label={`Cancel the invitation to ${inv.email}`}
                              onClick={() => revoke(inv)}
                            >
                              <Trash2 />
                            </Button>
                          </Tip>
                        </li>
                      ))}
                    </ul>
                  </div>
                )}
              </Section>
            </TabsContent>

            <TabsContent value="labels">
              <Section title="Labels" hint="A document can carry any number of these. One with none is uncategorised.">
                {mayLabel && (
                  <div className="flex gap-2">
                    <Input
                      placeholder="New label"
                      aria-label="New label"
                      maxLength={textLimits.labelName}
                      value={labelName}
                      onChange={(e) => setLabelName(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') {
                          e.preventDefault();
                          addLabel();
                        }
                      }}
                    />
                    <Button className="shrink-0" disabled={busy || !labelName.trim()} onClick={addLabel}>
                      <Plus aria-hidden />
                      Add
                    </Button>
                  </div>
                )}
                {lists.labels.length === 0 ? (
                  <p className="rounded-md border border-dashed px-3 py-6 text-center text-sm text-muted-foreground">No labels yet. Add one above.</p>
                ) : (
                  <ul className="divide-y rounded-md border" data-testid="labels">
                    {lists.labels.map((l) => (
                      <LabelRow
                        key={l.id}
                        label={l}
                        editable={mayLabel}
                        onRename={(text) => renameLabel(l, text)}
                        onRecolour={(c) => recolourLabel(l, c)}
                        onDelete={() => deleteLabel(l)}
                      />
                    ))}
                  </ul>
                )}
              </Section>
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
                <div className="space-y-6">
                  <Section title="Name" hint="What everybody here sees in their list of workspaces.">
                    <div className="flex gap-2">
                      <Input id="ws-rename" name="ws-rename" aria-label="Workspace name" maxLength={textLimits.workspaceName} value={newName} onChange={(e) => setNewName(e.target.value)} />
                      <Button className="shrink-0" disabled={busy || !newName.trim() || newName.trim() === workspaceName} onClick={rename}>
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
                      <Input id="confirm" name="confirm" placeholder={workspaceName} autoComplete="off" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
                    </div>
                    <Button variant="destructive" disabled={busy || confirm !== workspaceName} onClick={deleteWorkspace}>
                      <Trash2 aria-hidden />
                      Delete workspace
                    </Button>
                  </div>
                </div>
              </TabsContent>
            )}
          </Tabs>
        </div>
      </DialogContent>
    </Dialog>
  );
}

function LabelRow({
  label,
  editable,
  onRename,
  onRecolour,
  onDelete,
}: {
  label: SettingsLabel;
  editable: boolean;
  onRename: (text: string) => void;
  onRecolour: (colour: string) => void;
  onDelete: () => void;
}) {
  const colour = labelColour(label.color);
  return (
    <li className="group flex items-center gap-2.5 px-3 py-1.5" data-label={label.name}>
      <span className="h-3 w-3 shrink-0 rounded-full" style={{ backgroundColor: colour }} aria-hidden />
      {editable ? (
        <input
          // A fresh field for a fresh name; a failed rename keeps what was typed.
          key={label.name}
          defaultValue={label.name}
          aria-label={`Rename ${label.name}`}
          maxLength={textLimits.labelName}
          className="h-8 min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-2 text-sm outline-none hover:border-input focus:border-input focus-visible:ring-1 focus-visible:ring-ring"
          onBlur={(e) => onRename(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              onRename(e.currentTarget.value);
            }
          }}
        />
      ) : (
        <span className="min-w-0 flex-1 truncate px-2 text-sm">{label.name}</span>
      )}
      {editable && (
        <>
          <div className="flex items-center gap-1 opacity-0 transition-opacity focus-within:opacity-100 group-hover:opacity-100">
            {LABEL_COLOURS.map((c) => (
              <Tip key={c} text={`Recolour ${label.name}`}>
                <button
                  type="button"
                  aria-label={`Recolour ${label.name} ${c}`}
                  className={cn('h-4 w-4 rounded-full ring-offset-1 transition-transform hover:scale-110', c === colour && 'ring-2 ring-ring')}
                  style={{ backgroundColor: c }}
                  onClick={() => onRecolour(c)}
                />
              </Tip>
            ))}
          </div>
          <Tip text={`Delete ${label.name}`}>
            <Button variant="ghost" size="icon" className="h-8 w-8 text-muted-foreground" aria-label={`Delete ${label.name}`} onClick={onDelete}>
              <Trash2 />
            </Button>
          </Tip>
        </>
      )}
    </li>
  );
}
