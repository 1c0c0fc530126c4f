import { useCallback, useEffect, useRef, useState } from 'react';
import {
  invitationSchema,
  labelCreateSchema,
  labelUpdateSchema,
  memberRoleSchema,
  requestBody,
  workspaceNameSchema,
  type WorkspaceRole,
} from '@/contract';
import { useCopied } from '@/hooks/useCopied';
import { usePolling } from '@/hooks/usePolling';
import { apiPath, apiRequest } from '@/services/api';
import { invitationLink } from '@/services/appLink';
import { changeError, firstInviteRole, grantable, newLabelColour } from './settingsText';
import { useWorkspaceLists, type SettingsInvitation, type SettingsLabel, type SettingsMember } from './useWorkspaceLists';

export interface WorkspaceSettingsInput {
  workspaceId: string;
  workspaceName: string;
  role: string | null | undefined;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onChanged: () => Promise<void> | void;
  onDeleted: () => Promise<void> | void;
}

/**
 * The settings dialog's state and requests: the lists, what the fields hold
 * (kept while the writer moves between tabs), and one action per change, each
 * run once at a time.
 */
export function useWorkspaceSettings({ workspaceId, workspaceName, role, open, onOpenChange, onChanged, onDeleted }: WorkspaceSettingsInput) {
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

  return {
    lists,
    roles,
    mayInvite,
    tab,
    setTab,
    error,
    busy,
    copied,
    people: { inviteEmail, setInviteEmail, inviteRole, setInviteRole, lastInvite, changeRole, removeMember, invite, revoke, copyLink },
    labels: { labelName, setLabelName, addLabel, renameLabel, recolourLabel, deleteLabel },
    workspace: { newName, setNewName, confirm, setConfirm, rename, deleteWorkspace },
  };
}

export type WorkspaceSettings = ReturnType<typeof useWorkspaceSettings>;
