import { z } from 'zod';

// In workflow order.
export const documentStatuses = ['unassigned', 'in_progress', 'in_review', 'approved'] as const;
export const documentStatusSchema = z.enum(documentStatuses);
export type DocumentStatus = z.infer<typeof documentStatusSchema>;

export type StatusBadgeVariant = 'outline' | 'secondary' | 'warning' | 'success';

export const documentStatusLabels: Record<DocumentStatus, string> = {
  unassigned: 'Unassigned',
  in_progress: 'In progress',
  in_review: 'In review',
  approved: 'Approved',
};

export const documentStatusBadges: Record<DocumentStatus, StatusBadgeVariant> = {
  unassigned: 'outline',
  in_progress: 'secondary',
  in_review: 'warning',
  approved: 'success',
};

export const invitationStatusSchema = z.enum(['sent', 'accepted', 'revoked', 'expired']);
export type InvitationStatus = z.infer<typeof invitationStatusSchema>;

export const threadStatusSchema = z.enum(['open', 'resolved', 'orphaned']);
export type ThreadStatus = z.infer<typeof threadStatusSchema>;

export const imageTypes = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'] as const;
export const imageTypeSchema = z.enum(imageTypes);
export type ImageType = z.infer<typeof imageTypeSchema>;
export const maxImageBytes = 10 * 1024 * 1024;
