// The editor's endpoints: document sessions and snapshots (the checker,
// versions, comments and images have files of their own).
import { hasPermission } from '../store.mjs';
import { openSession, publicHolder } from '../sync.mjs';

export default [
  [
    'POST',
    '/docs/:id/session',
    ({ store, user, params, desktop }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      const isAssignee = d.writerId === user.id;
      const eligible = isAssignee || hasPermission(role, 'document.editAny');
      const session = openSession(store, d, user, { role, desktop, canEdit: desktop && eligible });
      const cooldown = d.cooldowns[user.id];
      const answer = {
        sessionId: session.id,
        version: d.version,
        doc: store.docJson(d),
        canEdit: session.canEdit,
        userId: user.id,
        role,
        isAssignee,
        approvesOwnWork: isAssignee && d.approvesOwnWork,
        holder: publicHolder(d),
        cooldownUntil: cooldown > Date.now() ? cooldown : null,
        document: store.entry(d),
      };
      if (!desktop) answer.readOnlyReason = 'web_read_only';
      else if (!eligible) answer.readOnlyReason = 'insufficient_role';
      // Only the desktop shell signs envelopes; it keeps the key and strips it.
      if (desktop) answer.sessionKey = session.key;
      return answer;
    },
  ],
  [
    'GET',
    '/docs/:id/snapshot',
    ({ store, user, params }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      return { version: d.version, doc: store.docJson(d) };
    },
  ],
];
