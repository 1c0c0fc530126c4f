import { documentStatusBadges, documentStatusLabels, type DocumentStatus } from '@/contract';

/** Each document status's label, in workflow order. */
export const statusLabels: Readonly<Record<DocumentStatus, string>> = documentStatusLabels;

export function isKnownStatus(s: string): s is DocumentStatus {
  return Object.hasOwn(documentStatusLabels, s);
}

export { documentStatusBadges as statusVariants, type DocumentStatus };
