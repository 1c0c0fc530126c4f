import { z } from 'zod';

export const notificationKinds = [
  'comment_added',
  'document_assigned',
  'document_unassigned',
  'submitted_for_review',
  'approved',
  'sent_back',
  'reopened',
  'workspace_joined',
  'member_joined',
  'workspace_role_changed',
  'document_taken_over',
  'document_available',
] as const;
export const notificationKindSchema = z.enum(notificationKinds);
export type NotificationKind = z.infer<typeof notificationKindSchema>;

export interface NotificationLike {
  kind: string;
  actor?: string | null;
  subject?: string | null;
  count?: number | null;
}

export function notificationText(n: NotificationLike): string | undefined {
  const actor = n.actor || 'Somebody';
  const subject = n.subject ?? '';
  switch (n.kind) {
    case 'comment_added':
      return typeof n.count === 'number' && n.count > 1
        ? `${n.count} new comments on ${subject}`
        : `${actor} commented on ${subject}`;
    case 'document_assigned':
      return `${actor} assigned you ${subject}`;
    case 'document_unassigned':
      return `${actor} took you off ${subject}`;
    case 'submitted_for_review':
      return `${actor} sent ${subject} for review`;
    case 'approved':
      return `${actor} approved ${subject}`;
    case 'sent_back':
      return `${actor} sent ${subject} back for more work`;
    case 'reopened':
      return `${actor} reopened ${subject}`;
    case 'workspace_joined':
      return `${actor} added you to ${subject}`;
    case 'member_joined':
      return `${actor} joined ${subject}`;
    case 'workspace_role_changed':
      return `${actor} changed your role in ${subject}`;
    case 'document_taken_over':
      return `${actor} is now editing ${subject}`;
    case 'document_available':
      return `${subject} is free to edit`;
    default:
      return undefined;
  }
}
