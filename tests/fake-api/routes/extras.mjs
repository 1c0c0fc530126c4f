// What the other screens of the browser read: the workspace log, the account
// (business) settings and reports. Plain figures, enough to render.
import { ApiFail, isManaging } from '../store.mjs';
import { page } from './documents.mjs';

const DAY = 86_400_000;
const day = (iso) => iso.slice(0, 10);

function report(store, user, query) {
  const list = (k) => (query.get(k) ? query.get(k).split(',').filter(Boolean) : null);
  const to = query.get('to') ?? new Date(store.base + DAY - 1).toISOString();
  const from = query.get('from') ?? new Date(Date.parse(to) - 30 * DAY + 1).toISOString();
  const runs = store.members.filter((m) => m.userId === user.id && isManaging(m.role)).map((m) => m.workspaceId);
  const chosen = list('workspaces')?.filter((id) => runs.includes(id)) ?? runs;
  const writers = list('writers');
  const labels = list('labels');
  const docs = store.documents.filter(
    (d) => !d.deletedAt && chosen.includes(d.workspaceId) && (!writers || writers.includes(d.writerId)) && (!labels || d.labelIds.some((l) => labels.includes(l))),
  );
  const inRange = docs.filter((d) => d.createdAt >= from && d.createdAt <= to);
  const count = (rows, pred) => rows.filter(pred).length;
  const daily = [];
  for (let t = Date.parse(day(from)); t <= Date.parse(to); t += DAY) {
    const key = new Date(t).toISOString().slice(0, 10);
    const raised = inRange.filter((d) => day(d.createdAt) === key);
    daily.push({ day: key, raised: raised.length, started: count(raised, (d) => d.status !== 'unassigned'), submitted: count(raised, (d) => d.status === 'in_review'), delivered: count(raised, (d) => d.status === 'approved') });
  }
  const people = store.members.filter((m) => chosen.includes(m.workspaceId) && m.role === 'writer').map((m) => m.userId);
  const byWriter = [...new Set(people)].map((id) => {
    const mine = docs.filter((d) => d.writerId === id);
    const delivered = mine.filter((d) => d.status === 'approved');
    return {
      userId: id,
      name: store.user(id)?.name ?? '',
      assigned: mine.length,
      inProgress: count(mine, (d) => d.status === 'in_progress'),
      inReview: count(mine, (d) => d.status === 'in_review'),
      delivered: delivered.length,
      wordsAgainstTarget: delivered.reduce((n, d) => n + store.entry(d).wordCount, 0),
      targetWords: delivered.reduce((n, d) => n + (d.brief?.targetWords?.max ?? 0), 0),
      activeMs: 0,
      wpm: null,
      submitsPerDoc: null,
      commentsPerDoc: null,
    };
  });
  return {
    range: { from, to },
    totals: {
      raised: inRange.length,
      started: count(inRange, (d) => d.status !== 'unassigned'),
      submitted: count(inRange, (d) => d.status === 'in_review' || d.status === 'approved'),
      delivered: count(inRange, (d) => d.status === 'approved'),
      openInProgress: count(docs, (d) => d.status === 'in_progress'),
      openInReview: count(docs, (d) => d.status === 'in_review'),
    },
    daily,
    workspaces: runs.map((id) => ({ id, name: store.workspace(id)?.name })),
    people: byWriter.map(({ userId, name }) => ({ userId, name })),
    labels: store.labels.filter((l) => runs.includes(l.workspaceId)).map(({ id, name, color }) => ({ id, name, color })),
    byWriter,
    deliveredUnattributed: count(inRange, (d) => d.status === 'approved' && !d.writerId),
  };
}

function requireOwner(store, user) {
  if (user.accountRole !== 'owner') throw new ApiFail(403, 'forbidden', 'Only the account owner can do that.');
  return store.business;
}

export default [
  [
    'GET',
    '/workspaces/:ws/log',
    ({ store, user, params, query }) => {
      if (store.requireMember(params.ws, user) !== 'admin') throw new ApiFail(403, 'forbidden', 'Only an admin can read the log.');
      const fromQ = query.get('from');
      const toQ = query.get('to');
      const all = store.activity
        .filter((e) => e.workspaceId === params.ws && (!fromQ || e.createdAt >= fromQ) && (!toQ || e.createdAt <= toQ))
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
      const { slice, nextCursor } = page(all, query, 50);
      return { entries: slice.map(({ workspaceId, ...e }) => e), nextCursor };
    },
  ],
  ['GET', '/reports', ({ store, user, query }) => report(store, user, query)],
  ['GET', '/business', ({ store, user }) => ({ business: { billingEmail: store.users.find((u) => u.accountRole === 'owner')?.email, ...store.business, editable: user.accountRole === 'owner' } })],
  [
    'PATCH',
    '/business',
    ({ store, user, body }) => {
      const b = requireOwner(store, user);
      if (body.name !== undefined && (typeof body.name !== 'string' || !body.name.trim() || body.name.length > 200)) throw new ApiFail(400, 'invalid', 'A name of 1 to 200 characters is needed.');
      for (const k of ['name', 'billingPhone', 'billingAddress', 'taxId']) if (body[k] !== undefined) b[k] = body[k];
      return { business: b };
    },
  ],
  [
    'GET',
    '/business/deletion-preview',
    ({ store, user }) => {
      requireOwner(store, user);
      return {
        deleted: store.workspaces.map((w) => ({ id: w.id, name: w.name, documents: store.documents.filter((d) => d.workspaceId === w.id).length })),
        kept: [],
      };
    },
  ],
  [
    'DELETE',
    '/business',
    ({ store, user, body }) => {
      const b = requireOwner(store, user);
      if (typeof body.confirm !== 'string' || body.confirm.trim() !== b.name) throw new ApiFail(400, 'name_mismatch', 'That is not the account name.');
      store.workspaces = [];
      store.members = [];
      return {};
    },
  ],
];
