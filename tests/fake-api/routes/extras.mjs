// What the other screens of the browser read: the workspace log.
import { ApiFail } from '../store.mjs';
import { page } from './documents.mjs';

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
];
