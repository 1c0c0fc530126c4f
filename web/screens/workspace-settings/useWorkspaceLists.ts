import { useCallback, useRef, useState } from 'react';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { webLog } from '@/services/log';

export interface SettingsLabel {
  id: string;
  name: string;
  color: string;
}
export interface SettingsMember {
  userId: string;
  name: string;
  email: string;
  role: string;
}
export interface SettingsInvitation {
  id: string;
  email: string;
  role: string;
  invitedByName?: string;
  expiresAt?: string;
  token?: string;
}

export interface WorkspaceLists {
  labels: SettingsLabel[];
  members: SettingsMember[];
  invitations: SettingsInvitation[];
}

const EMPTY: WorkspaceLists = { labels: [], members: [], invitations: [] };

function items<T>(answer: unknown, key: string, ok: (x: Record<string, unknown>) => boolean): T[] {
  const list = answer && typeof answer === 'object' ? (answer as Record<string, unknown>)[key] : undefined;
  return Array.isArray(list) ? (list.filter((x) => x && typeof x === 'object' && ok(x)) as T[]) : [];
}

const isLabel = (l: Record<string, unknown>) => typeof l.id === 'string' && typeof l.name === 'string';
const isMember = (m: Record<string, unknown>) => typeof m.userId === 'string' && typeof m.name === 'string';
const isInvitation = (i: Record<string, unknown>) => typeof i.id === 'string' && typeof i.email === 'string' && typeof i.role === 'string';

/**
 * The workspace's labels, members and (for those who may invite) invitations,
 * replaced together; an older reload that answers late is dropped.
 */
export function useWorkspaceLists(workspaceId: string, mayInvite: boolean) {
  const [lists, setLists] = useState<WorkspaceLists>(EMPTY);
  const begin = useLatestRequest();

  // While halted (a deletion is out), nothing is read and answers already on their way are dropped.
  const halted = useRef(false);

  const reload = useCallback(async () => {
    if (halted.current) return;
    const isLatest = begin();
    const ws = apiPath`/workspaces/${workspaceId}`;
    const [labels, members, invitations] = await Promise.all([
      apiRequest(`${ws}/labels`),
      apiRequest(`${ws}/members`),
      mayInvite ? apiRequest(`${ws}/invitations`).catch(() => ({ invitations: [] })) : Promise.resolve({ invitations: [] }),
    ]);
    if (!isLatest()) return;
    setLists({
      labels: items<SettingsLabel>(labels, 'labels', isLabel),
      members: items<SettingsMember>(members, 'members', isMember),
      invitations: items<SettingsInvitation>(invitations, 'invitations', isInvitation),
    });
  }, [begin, workspaceId, mayInvite]);

  // Background reloads fail quietly into the log.
  const quietReload = useCallback(() => {
    reload().catch((e) => webLog(`workspace settings: reload failed: ${e instanceof Error ? e.message : String(e)}`));
  }, [reload]);

  const halt = useCallback(() => {
    halted.current = true;
    begin();
  }, [begin]);
  const resume = useCallback(() => {
    halted.current = false;
  }, []);

  return { ...lists, reload, quietReload, halt, resume, clear: () => setLists(EMPTY) };
}
