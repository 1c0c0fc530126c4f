// Public read-only links of a document: who may publish one, its switches, a
// new address, withdrawing it, and what the link's page reads.
import { ApiFail, isManaging } from '../store.mjs';

function shareOf(store, d) {
  const s = store.shares.find((x) => x.docId === d.id && !x.withdrawn);
  return s ? { token: s.token, includeAnalysis: s.includeAnalysis, allowExport: s.allowExport } : null;
}

export function activeShare(store, token) {
  const s = store.shares.find((x) => x.token === token && !x.withdrawn);
  const d = s && store.document(s.docId);
  if (!d) throw new ApiFail(404, 'not_found', 'This link is not active.');
  return { s, d };
}

// Managing roles and the document's assigned writer may publish it.
function requireSharer(store, user, id) {
  const { doc, role } = store.requireDocument(id, user);
  if (!isManaging(role) && doc.writerId !== user.id) throw new ApiFail(403, 'forbidden', 'Only an editor or the assigned writer can share this document.');
  return doc;
}

const freshToken = (store, d) => `share-${++store.counters.token}-${d.number}`;

function checkSwitches(body) {
  for (const k of ['includeAnalysis', 'allowExport']) {
    if (body[k] !== undefined && typeof body[k] !== 'boolean') throw new ApiFail(400, 'invalid', `${k} must be true or false.`);
  }
}

export default [
  ['GET', '/documents/:id/share', ({ store, user, params }) => ({ share: shareOf(store, requireSharer(store, user, params.id)) })],
  [
    'POST',
    '/documents/:id/share',
    ({ store, user, params, body }) => {
      const d = requireSharer(store, user, params.id);
      checkSwitches(body);
      let s = store.shares.find((x) => x.docId === d.id);
      if (!s) {
        s = { docId: d.id, token: freshToken(store, d), includeAnalysis: true, allowExport: true };
        store.shares.push(s);
      }
      s.withdrawn = false;
      if (typeof body.includeAnalysis === 'boolean') s.includeAnalysis = body.includeAnalysis;
      if (typeof body.allowExport === 'boolean') s.allowExport = body.allowExport;
      return { share: shareOf(store, d) };
    },
  ],
  [
    'POST',
    '/documents/:id/share/reset',
    ({ store, user, params }) => {
      const d = requireSharer(store, user, params.id);
      const s = store.shares.find((x) => x.docId === d.id && !x.withdrawn);
      if (!s) throw new ApiFail(404, 'not_found', 'This document has no share.');
      s.token = freshToken(store, d);
      return { share: shareOf(store, d) };
    },
  ],
  [
    'DELETE',
    '/documents/:id/share',
    ({ store, user, params }) => {
      const d = requireSharer(store, user, params.id);
      for (const s of store.shares) if (s.docId === d.id) s.withdrawn = true;
      return {};
    },
  ],
  [
    'GET',
    '/public/shares/:token',
    ({ store, params }) => {
      const { s, d } = activeShare(store, params.token);
      return { title: d.title, doc: store.docJson(d), includeAnalysis: s.includeAnalysis, allowExport: s.allowExport };
    },
    { auth: false },
  ],
];
