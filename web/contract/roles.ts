import { z } from 'zod';

export const accountRoles = ['owner', 'member'] as const;
export const accountRoleSchema = z.enum(accountRoles);
export type AccountRole = z.infer<typeof accountRoleSchema>;

export const workspaceRoles = ['admin', 'editor', 'writer'] as const;
export const workspaceRoleSchema = z.enum(workspaceRoles);
export type WorkspaceRole = z.infer<typeof workspaceRoleSchema>;

// The two roles that a document assignment names (the page reads none of it).
export const assignmentRoleSchema = z.enum(['editor', 'writer']);
export type AssignmentRole = z.infer<typeof assignmentRoleSchema>;

export const roleLabels: Record<WorkspaceRole, string> = {
  admin: 'Admin',
  editor: 'Editor',
  writer: 'Writer',
};

// Who may invite someone with, or grant, a workspace role; each row in grant order.
export const grantableRoles: Record<WorkspaceRole, readonly WorkspaceRole[]> = {
  admin: ['admin', 'editor', 'writer'],
  editor: ['writer'],
  writer: [],
};

export const permissions = {
  'workspace.rename': ['admin'],
  'workspace.delete': ['admin'],
  'workspace.members': ['admin'],
  'workspace.log': ['admin'],
  'workspace.labels': ['admin', 'editor'],
  'document.create': ['admin', 'editor'],
  'document.settings': ['admin', 'editor'],
  'document.approve': ['admin', 'editor'],
  'document.editAny': ['admin', 'editor'],
  'document.reassignWriter': ['admin', 'editor'],
  'document.reassignEditor': ['admin'],
  'document.delete': ['admin', 'editor'],
  'document.restore': ['admin', 'editor'],
  'bin.empty': ['admin'],
  'reports.read': ['admin', 'editor'],
} as const satisfies Record<string, readonly WorkspaceRole[]>;
export type Permission = keyof typeof permissions;

type MaybeRole = WorkspaceRole | string | null | undefined;

export function hasPermission(role: MaybeRole, permission: Permission): boolean {
  if (role == null) return false;
  const holders: readonly string[] | undefined = permissions[permission];
  return holders !== undefined && holders.includes(role);
}

export function canGrantRole(granting: MaybeRole, role: MaybeRole): boolean {
  if (granting == null || role == null) return false;
  const row: readonly string[] | undefined = (grantableRoles as Record<string, readonly string[]>)[granting];
  return row !== undefined && row.includes(role);
}

export function isManagingRole(role: MaybeRole): boolean {
  return role === 'admin' || role === 'editor';
}
