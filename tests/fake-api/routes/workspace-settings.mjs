// A workspace's settings: renaming and deleting it, its members and their
// roles, its labels, its invitations and its log. Each change is logged with
// the action names the logbook reads.
import crypto from 'node:crypto';
import { ApiFail, canGrantRole, grantable, hasPermission, requirePermission } from '../store.mjs';
import { revalidateHolder } from '../sync.mjs';
import { defaultLabelColour, invitationSchema, labelCreateSchema, labelUpdateSchema, memberRoleSchema, workspaceNameSchema } from '../client.mjs';
import { readField } from '../bodies.mjs';
import { page } from './documents.mjs';

// Invitations to these addresses are created but not e-mailed ("emailed": false).
const NO_MAIL = /@nomail\.mirel\.test$/i;

// A role change or removal can take the right to edit from whoever holds a document.
function revalidateWorkspace(store, workspaceId) {
  for (const d of store.documents) if (d.workspaceId === workspaceId) revalidateHolder(store, d);
}

function lastAdminGuard(store, workspaceId) {
  if (store.members.filter((x) => x.workspaceId === workspaceId && x.role === 'admin').length === 1) throw new ApiFail(409, 'last_admin', 'This is the only admin.');
}

const nameTaken = (store, workspaceId, name, except) => store.labels.some((l) => l !== except && l.workspaceId === workspaceId && l.name.toLowerCase() === name.trim().toLowerCase());

function invitationView(store, inv) {
  return {
    id: inv.id,
    token: inv.token,
    email: inv.email,
    role: inv.role,
    status: inv.status,
    invitedByName: store.user(inv.invitedById)?.name,
    createdAt: inv.createdAt,
    expiresAt: inv.expiresAt,
    workspaceId: inv.workspaceId,
  };
}

function labelOf(store, id, user) {
  const label = store.labels.find((l) => l.id === id);
  if (!label || !store.roleIn(label.workspaceId, user.id)) throw new ApiFail(404, 'not_found', 'No such label.');
  requirePermission(store.requireMember(label.workspaceId, user), 'workspace.labels');
  return label;
}

export default [
  [
    'PATCH',
    '/workspaces/:ws',
    ({ store, user, params, body }) => {
      requirePermission(store.requireMember(params.ws, user), 'workspace.rename');
      readField(workspaceNameSchema.shape.name, body.name, 'A workspace needs a name of 1 to 200 characters.');
      const ws = store.workspace(params.ws);
      const from = ws.name;
      ws.name = body.name.trim();
      if (ws.name !== from) store.record(ws.id, user, 'workspace.rename', { from, to: ws.name });
      return { workspace: { id: ws.id, name: ws.name } };
    },
  ],
  [
    'DELETE',
    '/workspaces/:ws',
    ({ store, user, params }) => {
      requirePermission(store.requireMember(params.ws, user), 'workspace.delete');
      store.record(params.ws, user, 'workspace.delete', {});
      store.workspaces = store.workspaces.filter((w) => w.id !== params.ws);
      store.members = store.members.filter((m) => m.workspaceId !== params.ws);
      for (const d of store.documents) if (d.workspaceId === params.ws) store.broadcast(d.id, { t: 'revoke', reason: 'The workspace was deleted.' });
      store.documents = store.documents.filter((d) => d.workspaceId !== params.ws);
      store.labels = store.labels.filter((l) => l.workspaceId !== params.ws);
      for (const inv of store.invitations) if (inv.workspaceId === params.ws && inv.status === 'sent') inv.status = 'revoked';
      return {};
    },
  ],
  [
    'GET',
    '/workspaces/:ws/members',
    ({ store, user, params }) => {
      store.requireMember(params.ws, user);
      const members = store.members
        .filter((m) => m.workspaceId === params.ws)
        .map((m) => {
          const u = store.user(m.userId);
          return { userId: u.id, name: u.name, email: u.email, role: m.role };
        });
      return { members };
    },
  ],
  [
    'PATCH',
    '/workspaces/:ws/members/:userId',
    ({ store, user, params, body }) => {
      const role = store.requireMember(params.ws, user);
      requirePermission(role, 'workspace.members');
      const m = store.members.find((x) => x.workspaceId === params.ws && x.userId === params.userId);
      if (!m) throw new ApiFail(404, 'not_found', 'No such member.');
      readField(memberRoleSchema.shape.role, body.role, 'role must be admin, editor or writer.');
      if (!canGrantRole(role, body.role)) throw new ApiFail(403, 'forbidden', 'Not a role you can grant.');
      if (m.role === 'admin' && body.role !== 'admin') lastAdminGuard(store, params.ws);
      if (m.role !== body.role) {
        m.role = body.role;
        store.record(params.ws, user, 'workspace.member.role', { userId: m.userId, role: m.role });
        revalidateWorkspace(store, params.ws);
      }
      return { member: { userId: m.userId, role: m.role } };
    },
  ],
  [
    'DELETE',
    '/workspaces/:ws/members/:userId',
    ({ store, user, params }) => {
      const role = store.requireMember(params.ws, user);
      if (params.userId !== user.id) requirePermission(role, 'workspace.members');
      if (!store.roleIn(params.ws, params.userId)) throw new ApiFail(404, 'not_found', 'No such member.');
      if (store.roleIn(params.ws, params.userId) === 'admin') lastAdminGuard(store, params.ws);
      store.members = store.members.filter((x) => !(x.workspaceId === params.ws && x.userId === params.userId));
      store.record(params.ws, user, 'workspace.member.remove', { userId: params.userId });
      revalidateWorkspace(store, params.ws);
      return {};
    },
  ],
  [
    'GET',
    '/workspaces/:ws/labels',
    ({ store, user, params }) => {
      store.requireMember(params.ws, user);
      return { labels: store.labels.filter((l) => l.workspaceId === params.ws).map(({ id, name, color }) => ({ id, name, color })) };
    },
  ],
  [
    'POST',
    '/workspaces/:ws/labels',
    ({ store, user, params, body }) => {
      requirePermission(store.requireMember(params.ws, user), 'workspace.labels');
      const color = body.color ?? defaultLabelColour;
      readField(labelCreateSchema, { name: body.name, color }, 'A label needs a name and a colour.');
      if (nameTaken(store, params.ws, body.name)) throw new ApiFail(409, 'label_exists', 'There is already a label with that name.');
      const label = { id: store.newId('label'), workspaceId: params.ws, name: body.name.trim(), color };
      store.labels.push(label);
      return { label: { id: label.id, name: label.name, color: label.color } };
    },
  ],
  [
    'PATCH',
    '/labels/:id',
    ({ store, user, params, body }) => {
      const label = labelOf(store, params.id, user);
      readField(labelUpdateSchema.shape.name, body.name, 'A label needs a name.');
      readField(labelUpdateSchema.shape.color, body.color, 'Not a colour.');
      if (body.name !== undefined && nameTaken(store, label.workspaceId, body.name, label)) throw new ApiFail(409, 'label_exists', 'There is already a label with that name.');
      if (body.name !== undefined) label.name = body.name.trim();
      if (body.color !== undefined) label.color = body.color;
      return { label: { id: label.id, name: label.name, color: label.color } };
    },
  ],
  [
    'DELETE',
    '/labels/:id',
    ({ store, user, params }) => {
      const label = labelOf(store, params.id, user);
      store.labels = store.labels.filter((l) => l !== label);
      for (const d of store.documents) d.labelIds = d.labelIds.filter((id) => id !== label.id);
      return {};
    },
  ],
  [
    'GET',
    '/workspaces/:ws/invitations',
    ({ store, user, params }) => {
      const role = store.requireMember(params.ws, user);
      if (!grantable[role]?.length) throw new ApiFail(403, 'forbidden', 'Your role does not invite anybody.');
      return { invitations: store.invitations.filter((i) => i.workspaceId === params.ws && i.status === 'sent').map((i) => invitationView(store, i)) };
    },
  ],
  [
    'POST',
    '/workspaces/:ws/invitations',
    ({ store, user, params, body }) => {
      const role = store.requireMember(params.ws, user);
      readField(invitationSchema.shape.email, body.email, 'Not an email address.');
      if (!canGrantRole(role, body.role)) throw new ApiFail(403, 'forbidden', 'You cannot invite someone with that role.');
      const existing = store.userByEmail(body.email);
      if (existing && store.roleIn(params.ws, existing.id)) throw new ApiFail(409, 'already_a_member', 'That person is already in this workspace.');
      const n = ++store.counters.token;
      const inv = {
        id: store.newId('invitation'),
        token: `inv-${n}-${crypto.randomBytes(6).toString('hex')}`,
        workspaceId: params.ws,
        email: body.email.trim(),
        role: body.role,
        status: 'sent',
        invitedById: user.id,
        createdAt: new Date().toISOString(),
        expiresAt: new Date(Date.now() + 7 * 86_400_000).toISOString(),
      };
      store.invitations.push(inv);
      const emailed = !NO_MAIL.test(inv.email);
      if (emailed) store.outbox.push({ at: Date.now(), to: inv.email, kind: 'invitation', token: inv.token });
      store.record(params.ws, user, 'invitation.create', { email: inv.email, role: inv.role });
      return { invitation: invitationView(store, inv), emailed };
    },
  ],
  [
    'DELETE',
    '/workspaces/:ws/invitations/:id',
    ({ store, user, params }) => {
      const role = store.requireMember(params.ws, user);
      const inv = store.invitations.find((i) => i.id === params.id && i.workspaceId === params.ws && i.status === 'sent');
      if (!inv) throw new ApiFail(404, 'not_found', 'No such invitation.');
      if (!canGrantRole(role, inv.role)) throw new ApiFail(403, 'forbidden', 'That invitation is for a role you cannot grant.');
      inv.status = 'revoked';
      store.record(params.ws, user, 'invitation.revoke', { email: inv.email });
      return {};
    },
  ],
  [
    'GET',
    '/workspaces/:ws/log',
    ({ store, user, params, query }) => {
      if (!hasPermission(store.requireMember(params.ws, user), 'workspace.log')) throw new ApiFail(403, 'forbidden', 'Only an admin can read the log.');
      const fromQ = query.get('from');
      const toQ = query.get('to');
      const all = store.activity
        .filter((e) => e.workspaceId === params.ws && (!fromQ || e.createdAt >= fromQ) && (!toQ || e.createdAt <= toQ))
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.id.localeCompare(a.id));
      const { slice, nextCursor } = page(all, query, 50);
      return { entries: slice.map(({ workspaceId, ...e }) => e), nextCursor };
    },
  ],
];
