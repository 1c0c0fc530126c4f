// The account (business) behind the signed-in user: its details, what closing
// it would delete, and closing it. Only the account owner may change it.
import { ApiFail } from '../store.mjs';
import { businessUpdateSchema } from '../client.mjs';
import { readField } from '../bodies.mjs';

function requireBusiness(store) {
  if (!store.business) throw new ApiFail(404, 'not_found', 'There is no account.');
  return store.business;
}

function requireOwner(store, user) {
  const b = requireBusiness(store);
  if (user.accountRole !== 'owner') throw new ApiFail(403, 'forbidden', 'Only the account owner can do that.');
  return b;
}

// A workspace goes with the account when its owner is its only admin.
function deletionPreview(store, user) {
  const deleted = [];
  const kept = [];
  for (const w of store.workspaces) {
    if (store.roleIn(w.id, user.id) !== 'admin') continue;
    const others = store.members.filter((m) => m.workspaceId === w.id && m.role === 'admin' && m.userId !== user.id);
    if (others.length === 0) deleted.push({ id: w.id, name: w.name, documents: store.documents.filter((d) => d.workspaceId === w.id && !d.deletedAt).length });
    else kept.push({ id: w.id, name: w.name, admins: others.map((m) => store.user(m.userId)?.name ?? '') });
  }
  return { deleted, kept };
}

export default [
  [
    'GET',
    '/business',
    ({ store, user }) => {
      const b = requireBusiness(store);
      const owner = store.users.find((u) => u.accountRole === 'owner');
      return { business: { ...b, billingEmail: owner?.email ?? null, editable: user.accountRole === 'owner' } };
    },
  ],
  [
    'PATCH',
    '/business',
    ({ store, user, body }) => {
      const b = requireOwner(store, user);
      if (!body || typeof body !== 'object' || Array.isArray(body)) throw new ApiFail(400, 'invalid', 'The body must be an object.');
      readField(businessUpdateSchema.shape.name, body.name, 'A name of 1 to 200 characters is needed.');
      for (const k of ['billingPhone', 'billingAddress', 'taxId']) readField(businessUpdateSchema.shape[k], body[k], `"${k}" is too long or not a text.`);
      for (const k of Object.keys(businessUpdateSchema.shape)) if (body[k] !== undefined) b[k] = body[k];
      return { business: b };
    },
  ],
  ['GET', '/business/deletion-preview', ({ store, user }) => (requireOwner(store, user), deletionPreview(store, user))],
  [
    'DELETE',
    '/business',
    ({ store, user, body }) => {
      const b = requireOwner(store, user);
      if (typeof body?.confirm !== 'string' || body.confirm.length > 200 || body.confirm.trim() !== b.name.trim()) {
        throw new ApiFail(400, 'name_mismatch', 'That is not the account name.');
      }
      const { deleted } = deletionPreview(store, user);
      const gone = new Set(deleted.map((w) => w.id));
      store.workspaces = store.workspaces.filter((w) => !gone.has(w.id));
      store.members = store.members.filter((m) => !gone.has(m.workspaceId) && m.userId !== user.id);
      store.business = null;
      // What ends is the owner's ability to sign in.
      for (const [token, t] of store.tokens) if (t.userId === user.id) store.tokens.delete(token);
      store.users = store.users.filter((u) => u.id !== user.id);
      return {};
    },
  ],
];
