import { Check, Copy, Link2, Loader2, MailCheck, Trash2, UserPlus } from 'lucide-react';
import { canGrantRole, roleLabels, type WorkspaceRole } from '@/contract';
import { formatUtcDate } from '@/services/days';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { ROLE_HINTS } from './settingsText';
import { Section, Tip } from './SettingsSection';
import type { WorkspaceSettings } from './useWorkspaceSettings';
import type { SettingsInvitation, SettingsMember } from './useWorkspaceLists';

const roleLabel = (role: string) => (roleLabels as Record<string, string>)[role] ?? role;

// The members and their roles, the invitation form and the links not used yet.
export function PeopleTab({
  members,
  invitations,
  currentUserId,
  role,
  admin,
  roles,
  mayInvite,
  busy,
  copied,
  people,
}: {
  members: SettingsMember[];
  invitations: SettingsInvitation[];
  currentUserId: string;
  role: string | null | undefined;
  admin: boolean;
  roles: readonly WorkspaceRole[];
  mayInvite: boolean;
  busy: boolean;
  copied: string | null;
  people: WorkspaceSettings['people'];
}) {
  return (
    <Section title="People" hint="Everybody here sees every document in the workspace. What differs is who can change what.">
      <ul className="divide-y rounded-md border" data-testid="members">
        {members.map((m) => {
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
                  <Select value={m.role} onValueChange={(v) => people.changeRole(m, v as WorkspaceRole)}>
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
                    <Button variant="ghost" size="icon" className="h-8 w-8 text-muted-foreground" aria-label={`Remove ${m.name}`} onClick={() => people.removeMember(m)}>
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
              value={people.inviteEmail}
              onChange={(e) => people.setInviteEmail(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  people.invite();
                }
              }}
            />
            <Select value={people.inviteRole} onValueChange={(v) => people.setInviteRole(v as WorkspaceRole)}>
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
            <Button className="shrink-0" disabled={!people.inviteEmail.trim()} busy={busy} onClick={people.invite}>
              {busy ? <Loader2 className="animate-spin" aria-hidden /> : <UserPlus aria-hidden />}
              Invite
            </Button>
          </div>
          <p className="text-xs text-muted-foreground">{ROLE_HINTS[people.inviteRole]} We email them the link where we can.</p>
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">Ask an admin or an editor to invite somebody new.</p>
      )}

      {people.lastInvite &&
        (people.lastInvite.emailed ? (
          <p className="flex items-start gap-2 rounded-md border border-success/30 bg-success/10 px-3 py-2 text-sm" data-testid="invite-result">
            <MailCheck className="mt-0.5 h-4 w-4 shrink-0 text-success" aria-hidden />
            <span>
              Invitation emailed to <span className="font-medium">{people.lastInvite.email}</span>. Copy the link below too if it does not arrive.
            </span>
          </p>
        ) : (
          <p className="flex items-start gap-2 rounded-md bg-muted px-3 py-2 text-sm" data-testid="invite-result">
            <Link2 className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
            <span>
              Invitation created for <span className="font-medium">{people.lastInvite.email}</span>, but no mail was sent - send them the link below yourself.
            </span>
          </p>
        ))}

      {invitations.length > 0 && (
        <div className="space-y-1.5">
          <Label>Links not used yet</Label>
          <ul className="space-y-1.5" data-testid="invitations">
            {invitations.map((inv) => (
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
                  <Button variant="outline" size="sm" onClick={() => people.copyLink(inv)}>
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
                    onClick={() => people.revoke(inv)}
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
  );
}
