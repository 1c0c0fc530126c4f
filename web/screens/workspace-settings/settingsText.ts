// The workspace settings' texts and rules, as pure functions.
import { defaultLabelColour, grantableRoles, type WorkspaceRole } from '@/contract';
import { describeFailure } from '../failure';

export const LABEL_COLOURS = ['#2563eb', '#16a34a', '#d97706', '#dc2626', '#7c3aed', '#0891b2', '#db2777', defaultLabelColour] as const;

export const newLabelColour = (labelsListed: number) => LABEL_COLOURS[labelsListed % LABEL_COLOURS.length];

export const ROLE_HINTS: Record<WorkspaceRole, string> = {
  admin: 'Runs the workspace: everything an editor can do, plus settings, roles and deletion.',
  editor: 'Briefs, assigns, reviews and approves. Can invite writers.',
  writer: 'Sees every document here, and writes the ones assigned to them.',
};

const CODE_TEXTS: Record<string, string> = {
  label_exists: 'There is already a label with that name here.',
  already_a_member: 'That person is already in this workspace.',
  last_admin: 'This is the only admin - please make somebody else an admin first.',
  forbidden: 'That is not a role you can grant.',
};

export function changeError(err: unknown): string {
  const { code, message } = describeFailure(err);
  return (code && CODE_TEXTS[code]) || message || 'That did not go through. Please try again in a moment.';
}

export function grantable(role: string | null | undefined): readonly WorkspaceRole[] {
  return (role && (grantableRoles as Record<string, readonly WorkspaceRole[]>)[role]) || [];
}

export function firstInviteRole(role: string | null | undefined): WorkspaceRole {
  const roles = grantable(role);
  return roles.includes('writer') ? 'writer' : (roles[0] ?? 'writer');
}
