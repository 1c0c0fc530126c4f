// The signed-in user's notification inbox.
const SHOWN = 50;

function inbox(store, user) {
  const mine = store.notifications.filter((n) => n.userId === user.id && !n.cleared);
  const unreadByWorkspace = {};
  for (const n of mine) if (!n.read && n.workspaceId) unreadByWorkspace[n.workspaceId] = (unreadByWorkspace[n.workspaceId] ?? 0) + 1;
  return {
    notifications: mine.slice(0, SHOWN).map(({ userId, cleared, ...n }) => n),
    unread: mine.filter((n) => !n.read).length,
    unreadByWorkspace,
    hasMore: mine.length > SHOWN,
  };
}

export default [
  ['GET', '/notifications', ({ store, user }) => inbox(store, user)],
  [
    'POST',
    '/notifications/read',
    ({ store, user, body }) => {
      const ids = Array.isArray(body.ids) ? new Set(body.ids) : null;
      for (const n of store.notifications) if (n.userId === user.id && (!ids || ids.has(n.id))) n.read = true;
      return inbox(store, user);
    },
  ],
  [
    'POST',
    '/notifications/clear',
    ({ store, user }) => {
      // Only what the inbox showed goes; older ones come forward.
      const shown = new Set(inbox(store, user).notifications.map((n) => n.id));
      for (const n of store.notifications) if (shown.has(n.id)) n.cleared = true;
      return inbox(store, user);
    },
  ],
];
