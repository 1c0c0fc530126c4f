// Version history: the list, a document at a version, and restoring one (a
// new version of its own, pushed to the document's open sockets).
import { ApiFail, hasPermission } from '../store.mjs';
import { applyRestore, docAtVersion } from '../sync.mjs';
import { plainText } from '../schema.mjs';

export default [
  [
    'GET',
    '/docs/:id/versions',
    ({ store, user, params }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const versions = d.envelopes
        .map((e) => ({ version: e.version, at: new Date(e.at).toISOString(), authors: [store.user(e.userId)?.name ?? 'Somebody'], chars: e.chars, restore: e.meta?.src === 'restore' }))
        .reverse();
      versions.push({ version: 0, at: d.createdAt, authors: [], chars: plainText(docAtVersion(d, 0)).length, restore: false });
      return { versions, current: d.version };
    },
  ],
  [
    'GET',
    '/docs/:id/at',
    ({ store, user, params, query }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const raw = query.get('version');
      const v = /^\d+$/.test(raw ?? '') ? Number(raw) : NaN;
      if (!Number.isInteger(v) || v > d.version) throw new ApiFail(404, 'not_found', 'No such version.');
      return { version: v, doc: docAtVersion(d, v).toJSON() };
    },
  ],
  [
    'POST',
    '/docs/:id/restore',
    ({ store, user, params, body }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      if (!hasPermission(role, 'document.restore') && d.writerId !== user.id) throw new ApiFail(403, 'forbidden', 'Your role does not allow that.');
      if (!Number.isInteger(body.version) || body.version < 0 || body.version > d.version) throw new ApiFail(400, 'invalid', 'No such version.');
      applyRestore(store, d, user, body.version);
      return { version: d.version };
    },
  ],
];
