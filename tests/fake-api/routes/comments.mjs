// Comment threads: the list, a new thread (anchored by the page's own mark, or
// here from an anchor when the writer cannot edit), replies, edits and
// resolving. Every change sends a `comments` frame to the document's sockets.
import { AddMarkStep, RemoveMarkStep } from '@tiptap/pm/transform';
import { ApiFail } from '../store.mjs';
import { documentSchema } from '../schema.mjs';
import { applyServerSteps } from '../sync.mjs';
import { commentBodySchema, commentCreateSchema } from '../client.mjs';
import { readField } from '../bodies.mjs';


function threadView(t, user) {
  return {
    threadId: t.threadId,
    status: t.status,
    quote: t.quote,
    comments: t.comments.map(({ authorId, ...c }) => ({ ...c, mine: authorId === user.id })),
  };
}

function bodyText(body) {
  // kept without the spaces around it
  return readField(commentBodySchema.shape.body, body.body, 'A comment needs 1 to 5000 characters.');
}

function findThread(store, docId, threadId) {
  const t = store.threads.find((x) => x.docId === docId && x.threadId === threadId);
  if (!t) throw new ApiFail(404, 'not_found', 'No such thread.');
  return t;
}

const newComment = (store, user, text) => ({
  id: store.newId('comment'),
  authorId: user.id,
  authorName: user.name,
  createdAt: new Date().toISOString(),
  editedAt: '',
  body: text,
});

// Places a thread's mark from an anchor: only at the version it was taken at, over text.
function placeAnchor(store, d, user, threadId, anchor) {
  if (anchor.atVersion !== d.version) return 'stale_version';
  if (anchor.from >= anchor.to || anchor.to > d.node.content.size) return 'out_of_range';
  if (!d.node.textBetween(anchor.from, anchor.to, '', '').trim()) return 'no_text';
  const mark = documentSchema.marks.comment.create({ threadId, resolved: false });
  try {
    applyServerSteps(store, d, user, [new AddMarkStep(anchor.from, anchor.to, mark)], 'toolbar');
  } catch {
    return 'out_of_range';
  }
  return null;
}

// A resolved thread's marks stay in the text, marked resolved.
function resolveMarks(store, d, user, threadId) {
  const steps = [];
  d.node.descendants((node, pos) => {
    for (const m of node.isText ? node.marks : []) {
      if (m.type.name !== 'comment' || m.attrs.threadId !== threadId || m.attrs.resolved) continue;
      steps.push(new RemoveMarkStep(pos, pos + node.nodeSize, m));
      steps.push(new AddMarkStep(pos, pos + node.nodeSize, documentSchema.marks.comment.create({ threadId, resolved: true })));
    }
  });
  applyServerSteps(store, d, user, steps, 'toolbar');
}

export default [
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
      readField(commentCreateSchema.shape.threadId, body.threadId, 'A thread id is a UUID.');
      readField(commentCreateSchema.shape.quote, body.quote, 'A quote has at most 500 characters.');
      const anchor = body.anchor;
      readField(commentCreateSchema.shape.anchor, anchor, 'An anchor has from, to and atVersion.');
      if (store.threads.some((t) => t.threadId === body.threadId)) throw new ApiFail(409, 'thread_exists', 'That thread exists already.');
      const comment = newComment(store, user, text);
      store.threads.push({ threadId: body.threadId, docId: d.id, status: 'open', quote: body.quote, comments: [comment] });
      const answer = { threadId: body.threadId, comment: threadView({ comments: [comment] }, user).comments[0] };
      if (anchor) {
        const problem = placeAnchor(store, d, user, body.threadId, anchor);
        if (problem) answer.anchorError = problem;
      }
      store.broadcast(d.id, { t: 'comments' });
      return answer;
    },
  ],
  [
    'POST',
    '/docs/:id/comments/:threadId/reply',
    ({ store, user, params, body }) => {
      const { doc: d } = store.requireDocument(params.id, user);
      const t = findThread(store, d.id, params.threadId);
      const comment = newComment(store, user, bodyText(body));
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
      const t = findThread(store, d.id, params.threadId);
      if (t.status !== 'resolved') {
        t.status = 'resolved';
        resolveMarks(store, d, user, t.threadId);
      }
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
];
