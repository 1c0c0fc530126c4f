// The bin: moving a document into it, listing it, restoring from it and
// emptying it. A binned document keeps everything until it is destroyed.
import { ApiFail, hasPermission, requirePermission } from '../store.mjs';
import { page } from './documents.mjs';

const DAY = 86_400_000;

// 0 in the settings leaves the period out of the answers, as an older server does.
const retention = (store) => (Number.isInteger(store.settings.retentionDays) && store.settings.retentionDays > 0 ? store.settings.retentionDays : null);
const withRetention = (store, body) => (retention(store) === null ? body : { ...body, retentionDays: retention(store) });

function binEntry(store, d) {
  const days = retention(store) ?? 30;
  const entry = {
    id: d.id,
    number: d.number,
    title: d.title,
    deletedAt: d.deletedAt,
    purgesAt: d.purgesAt ?? new Date(Date.parse(d.deletedAt) + days * DAY).toISOString(),
  };
  // Someone who has left the workspace is no longer named.
  if (d.deletedById && store.roleIn(d.workspaceId, d.deletedById)) entry.deletedByName = store.user(d.deletedById)?.name;
  return entry;
}

export default [
  [
    'DELETE',
    '/documents/:id',
    ({ store, user, params }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      requirePermission(role, 'document.delete');
      d.deletedAt = new Date().toISOString();
      d.deletedById = user.id;
      delete d.purgesAt;
      store.record(d.workspaceId, user, 'document.delete', { title: d.title, number: d.number });
      store.broadcast(d.id, { t: 'revoke', reason: 'The document was moved to the bin.' });
      return withRetention(store, {});
    },
  ],
  [
    'GET',
    '/workspaces/:ws/bin',
    ({ store, user, params, query }) => {
      const role = store.requireMember(params.ws, user);
      const all = store.documents
        .filter((d) => d.workspaceId === params.ws && d.deletedAt)
        .sort((a, b) => b.deletedAt.localeCompare(a.deletedAt) || b.number - a.number);
      const { slice, nextCursor } = page(all, query, 25);
      return withRetention(store, {
        documents: slice.map((d) => binEntry(store, d)),
        nextCursor,
        total: all.length,
        canEmpty: hasPermission(role, 'bin.empty'),
        canRestore: hasPermission(role, 'document.restore'),
      });
    },
  ],
  [
    'DELETE',
    '/workspaces/:ws/bin',
    ({ store, user, params }) => {
      requirePermission(store.requireMember(params.ws, user), 'bin.empty');
      const before = store.documents.length;
      store.documents = store.documents.filter((d) => !(d.workspaceId === params.ws && d.deletedAt));
      store.record(params.ws, user, 'workspace.bin.empty', { documentsDestroyed: before - store.documents.length });
      return {};
    },
  ],
  [
    'POST',
    '/documents/:id/restore',
    ({ store, user, params }) => {
      const d = store.documents.find((x) => x.id === params.id && x.deletedAt);
      if (!d || !store.roleIn(d.workspaceId, user.id)) throw new ApiFail(404, 'not_found', 'No such document in the bin.');
      requirePermission(store.roleIn(d.workspaceId, user.id), 'document.restore');
      d.deletedAt = null;
      delete d.deletedById;
      delete d.purgesAt;
      store.record(d.workspaceId, user, 'document.unbin', { title: d.title, number: d.number });
      return { document: store.entry(d) };
    },
  ],
];
