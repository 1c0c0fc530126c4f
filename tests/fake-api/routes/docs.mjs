// The editor's endpoints: document sessions, snapshots, versions, comments,
// images; the checker's are in check.mjs.
import { ApiFail, hasPermission } from '../store.mjs';
import { openSession, publicHolder, applyRestore, docAtVersion } from '../sync.mjs';
import { plainText } from '../schema.mjs';

const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];

function threadView(t, user) {
  return {
    threadId: t.threadId,
    status: t.status,
    quote: t.quote,
    comments: t.comments.map(({ authorId, ...c }) => ({ ...c, mine: authorId === user.id })),
  };
}

function bodyText(body) {
  const text = typeof body.body === 'string' ? body.body.trim() : '';
  if (!text || text.length > 5000) throw new ApiFail(400, 'invalid', 'A comment needs 1 to 5000 characters.');
  return text;
}

function findThread(store, docId, threadId) {
  const t = store.threads.find((x) => x.docId === docId && x.threadId === threadId);
  if (!t) throw new ApiFail(404, 'not_found', 'No such thread.');
  return t;
}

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
      const v = Number(query.get('version'));
      if (!Number.isInteger(v) || v < 0 || v > d.version) throw new ApiFail(404, 'not_found', 'No such version.');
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
  [
    'GET',
    '/docs/:id/comments',
    ({ store, user, params }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      return { threads: store.threads.filter((t) => t.docId === d.id).map((t) => threadView(t, user)) };
    },
  ],
  [
    'POST',
    '/docs/:id/comments',
    ({ store, user, params, body }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const text = bodyText(body);
      if (typeof body.threadId !== 'string' || !body.threadId) throw new ApiFail(400, 'invalid', 'A thread id is needed.');
      if (store.threads.some((t) => t.threadId === body.threadId)) throw new ApiFail(409, 'thread_exists', 'That thread exists already.');
      const comment = { id: store.newId('comment'), authorId: user.id, authorName: user.name, createdAt: new Date().toISOString(), editedAt: '', body: text };
      store.threads.push({ threadId: body.threadId, docId: d.id, status: 'open', quote: typeof body.quote === 'string' ? body.quote.slice(0, 500) : undefined, comments: [comment] });
      store.broadcast(d.id, { t: 'comments' });
      const answer = { threadId: body.threadId, comment: threadView({ comments: [comment] }, user).comments[0] };
      if (body.anchor && body.anchor.atVersion !== d.version) answer.anchorError = 'stale_version';
      return answer;
    },
  ],
  [
    'POST',
    '/docs/:id/comments/:threadId/reply',
    ({ store, user, params, body }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const t = findThread(store, d.id, params.threadId);
      const comment = { id: store.newId('comment'), authorId: user.id, authorName: user.name, createdAt: new Date().toISOString(), editedAt: '', body: bodyText(body) };
      t.comments.push(comment);
      store.broadcast(d.id, { t: 'comments' });
      return { comment: threadView({ comments: [comment] }, user).comments[0] };
    },
  ],
  [
    'POST',
    '/docs/:id/comments/:threadId/resolve',
    ({ store, user, params }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      findThread(store, d.id, params.threadId).status = 'resolved';
      store.broadcast(d.id, { t: 'comments' });
      return {};
    },
  ],
  [
    'PATCH',
    '/docs/:id/comments/:commentId',
    ({ store, user, params, body }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const comment = store.threads.filter((t) => t.docId === d.id).flatMap((t) => t.comments).find((c) => c.id === params.commentId);
      if (!comment) throw new ApiFail(404, 'not_found', 'No such comment.');
      if (comment.authorId !== user.id) throw new ApiFail(403, 'forbidden', 'Only its author can edit a comment.');
      comment.body = bodyText(body);
      comment.editedAt = new Date().toISOString();
      store.broadcast(d.id, { t: 'comments' });
      return { comment: threadView({ comments: [comment] }, user).comments[0] };
    },
  ],
  [
    'POST',
    '/docs/:id/images',
    ({ store, user, params, body }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      if (!IMAGE_TYPES.includes(body.mime)) throw new ApiFail(400, 'invalid', 'Not an image type.');
      if (typeof body.data !== 'string' || !body.data || body.data.length > 13_982_038) throw new ApiFail(400, 'invalid', 'The image data is missing or too large.');
      const image = { id: store.newId('image'), docId: d.id, mime: body.mime, data: body.data, width: body.width ?? null, height: body.height ?? null };
      store.images.push(image);
      return { imageId: image.id };
    },
  ],
  [
    'GET',
    '/docs/:id/images/:imageId',
    ({ store, user, params }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const img = store.images.find((i) => i.id === params.imageId && i.docId === d.id);
      if (!img) throw new ApiFail(404, 'not_found', 'No such image.');
      return { mime: img.mime, data: img.data };
    },
  ],
];
