// The workspace log's sentences and query.
import { utcDayEnd, utcDayStart } from '@/services/days';

export const LOG_PAGE = 50;

export interface LogEntry {
  id: string;
  actorName: string;
  action: string;
  meta?: Record<string, unknown>;
  createdAt: string;
}

const asText = (v: unknown): string | undefined => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : undefined);

export function logEntryText(action: unknown, meta: unknown): string {
  const m = (meta && typeof meta === 'object' && !Array.isArray(meta) ? meta : {}) as Record<string, unknown>;
  const title = typeof m.title === 'string' ? m.title : 'a document';
  const prefix = typeof m.number === 'number' && Number.isFinite(m.number) ? `#${m.number} ` : '';
  const who = typeof m.email === 'string' ? m.email : 'someone';
  const doc = prefix + title;
  // A field that an action names but the entry lacks reads as plainly as it can.
  const role = asText(m.role);
  switch (action) {
    case 'document.create':
      return `raised ${doc}`;
    case 'document.delete':
      return `deleted ${doc}`;
    case 'document.unbin':
      return `restored ${doc} from the bin`;
    case 'document.assign':
      return `restaffed ${doc}`;
    case 'workspace.bin.empty':
      return `emptied the bin, destroying ${asText(m.documentsDestroyed) ?? 'several'} documents`;
    case 'workspace.rename': {
      const from = asText(m.from);
      const to = asText(m.to);
      if (from !== undefined && to !== undefined) return `renamed the workspace from ${from} to ${to}`;
      return to !== undefined ? `renamed the workspace to ${to}` : 'renamed the workspace';
    }
    case 'workspace.delete':
      return 'deleted the workspace';
    case 'workspace.member.role':
      return role !== undefined ? `changed a member's role to ${role}` : "changed a member's role";
    case 'workspace.member.add':
      return role !== undefined ? `added a member as ${role}` : 'added a member';
    case 'workspace.member.remove':
      return 'removed a member';
    case 'workspace.joined':
      return role !== undefined ? `joined as ${role}` : 'joined';
    case 'invitation.create':
      return `invited ${who} as ${role ?? 'a member'}`;
    case 'invitation.revoke':
      return `revoked the invitation to ${who}`;
    default:
      return typeof action === 'string' ? action : '';
  }
}

export function logQuery(fromDay: string, toDay: string, cursor?: string | null): string {
  const q = new URLSearchParams({ limit: String(LOG_PAGE) });
  if (fromDay) q.set('from', utcDayStart(fromDay));
  if (toDay) q.set('to', utcDayEnd(toDay));
  if (cursor) q.set('cursor', cursor);
  return q.toString();
}

export function shownCountText(shown: number, whole: boolean): string {
  return `${shown} ${shown === 1 ? 'entry' : 'entries'}, newest first${whole ? ' - the whole log' : ''}`;
}
