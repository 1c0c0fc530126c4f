// Creating a workspace; its settings, members, labels and invitations are in
// workspace-settings.mjs.
import { ApiFail } from '../store.mjs';

const text = (v, min, max) => typeof v === 'string' && v.trim().length >= min && v.length <= max;

export default [
  [
    'POST',
    '/workspaces',
    ({ store, user, body }) => {
      if (!text(body.name, 1, 200)) throw new ApiFail(400, 'invalid', 'A workspace needs a name of 1 to 200 characters.');
      const ws = { id: store.newId('workspace'), name: body.name.trim(), createdAt: new Date().toISOString() };
      store.workspaces.push(ws);
      store.members.push({ workspaceId: ws.id, userId: user.id, role: 'admin' });
      return { workspace: { id: ws.id, name: ws.name, role: 'admin' } };
    },
  ],
];
