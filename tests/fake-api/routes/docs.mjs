// The editor's endpoints: document sessions, snapshots and the checker
// (versions, comments and images have files of their own).
import { ApiFail, hasPermission } from '../store.mjs';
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
  [
    'POST',
    '/docs/:id/check',
    ({ store, user, params, body }) => {
      store.requireDocument(params.id, user);
      const blocks = Array.isArray(body.blocks) ? body.blocks : [];
      return { blocks: blocks.map((b) => ({ id: String(b?.id ?? ''), hits: [] })) };
    },
  ],
  [
    'GET',
    '/lint/languages',
    () => ({
      languages: [
        { code: 'en-GB', name: 'English (UK)' },
        { code: 'en-US', name: 'English (US)' },
        { code: 'de-DE', name: 'German' },
        { code: 'fr-FR', name: 'French' },
      ],
    }),
  ],
  ['GET', '/lint/ignores', ({ store, user }) => ({ ignores: store.ignores.filter((i) => i.userId === user.id).map(({ kind, value }) => ({ kind, value })) })],
  [
    'POST',
    '/lint/ignores',
    ({ store, user, body }) => {
      if (typeof body.kind !== 'string' || typeof body.value !== 'string' || !body.value) throw new ApiFail(400, 'invalid', 'kind and value are needed.');
      store.ignores.push({ userId: user.id, kind: body.kind, value: body.value });
      return {};
    },
  ],
  [
    'DELETE',
    '/lint/ignores/:kind/:value',
    ({ store, user, params }) => {
      store.ignores = store.ignores.filter((i) => !(i.userId === user.id && i.kind === params.kind && i.value === params.value));
      return {};
    },
  ],
];
