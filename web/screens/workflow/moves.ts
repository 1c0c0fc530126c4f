// Which workflow control the bar offers, and the texts of refused moves.
import { requestBody, transitionSchema, type DocumentStatus } from '@/contract';
import { describeFailure } from '../failure';

export type BarCase =
  | { kind: 'markApproved' }
  | { kind: 'sendForReview' }
  | { kind: 'review' }
  | { kind: 'waiting' }
  | { kind: 'reopen' }
  | { kind: 'assignWriter' }
  | { kind: 'none' };

export interface BarInputs {
  status: string | null | undefined;
  runsWork: boolean;
  isAssignee: boolean;
  approvesOwnWork?: boolean;
}

export function barCase({ status, runsWork, isAssignee, approvesOwnWork }: BarInputs): BarCase {
  if (!status) return { kind: 'none' };
  if (status === 'in_progress' && isAssignee && approvesOwnWork) return { kind: 'markApproved' };
  if (status === 'in_progress' && isAssignee) return { kind: 'sendForReview' };
  if (status === 'in_review' && runsWork) return { kind: 'review' };
  if (status === 'in_review') return { kind: 'waiting' };
  if (status === 'approved' && runsWork) return { kind: 'reopen' };
  if (status === 'unassigned' && runsWork) return { kind: 'assignWriter' };
  return { kind: 'none' };
}

export function transitionErrorText(err: unknown, to: string): string {
  switch (describeFailure(err).code) {
    case 'nothing_written':
      return to === 'approved'
        ? 'There is nothing written yet to approve.'
        : 'There is nothing written yet to send for review.';
    case 'not_yours_to_change':
    case 'forbidden':
      return 'Only an admin or an editor can do that.';
    case 'not_assigned':
      return 'Only the writer assigned to this document can send it for review.';
    default:
      return 'That change could not be made.';
  }
}

export function transitionBody(to: DocumentStatus, note?: string) {
  const trimmed = note?.trim() ?? '';
  return requestBody(transitionSchema, trimmed ? { to, note: trimmed } : { to });
}
