// Creating a workspace; its settings, members, labels and invitations are in
// workspace-settings.mjs.
import { workspaceNameSchema } from '../client.mjs';
import { readField } from '../bodies.mjs';

export default [
  [
    'POST',
    '/workspaces',
    ({ store, user, body }) => {
      readField(workspaceNameSchema.shape.name, body.name, 'A workspace needs a name of 1 to 200 characters.');
      const ws = { id: store.newId('workspace'), name: body.name.trim(), createdAt: new Date().toISOString() };
      store.workspaces.push(ws);
      store.members.push({ workspaceId: ws.id, userId: user.id, role: 'admin' });
      return { workspace: { id: ws.id, name: ws.name, role: 'admin' } };
    },
  ],
];
