// The document list and its records: create, settings, assignment, workflow
// moves, and the pictures a share link shows (links and exports: share.mjs,
// export.mjs; the bin: bin.mjs).
import { ApiFail, isManaging, requirePermission } from '../store.mjs';
import { revalidateHolder } from '../sync.mjs';
import { assignSchema, documentCreateSchema, documentUpdateSchema, languageCodeSchema, transitionSchema } from '../client.mjs';
import { readBody, readField } from '../bodies.mjs';

const invalid = (message) => new ApiFail(400, 'invalid', message);

export function encodeCursor(offset) {
  return Buffer.from(`o:${offset}`).toString('base64url');
}

export function decodeCursor(cursor) {
  const m = /^o:(\d+)$/.exec(Buffer.from(cursor, 'base64url').toString('utf8'));
  if (!m) throw new ApiFail(400, 'invalid_cursor', 'That cursor is not one of ours.');
  return Number(m[1]);
}

// One page of a list, with the cursor of the next page or null.
export function page(items, query, defaultLimit) {
  const cursor = query.get('cursor');
  const offset = cursor ? decodeCursor(cursor) : 0;
  const limit = Math.min(100, Math.max(1, Number(query.get('limit')) || defaultLimit));
  const slice = items.slice(offset, offset + limit);
  return { slice, nextCursor: offset + limit < items.length ? encodeCursor(offset + limit) : null };
}

// The two dates as the request's own shape reads them.
function checkDates(shape, body) {
  readField(shape.dueAt, body.dueAt, 'dueAt must be an ISO date-time in UTC.');
  readField(shape.startAt, body.startAt, 'startAt must be an ISO date-time in UTC.');
}

const needsTarget = 'The brief needs a word target.';
const briefRefusals = [
  { at: '', message: (issue) => (issue.received === 'undefined' ? needsTarget : 'The brief must be an object.') },
  { at: 'targetWords', when: (issue) => issue.path.length === 1 && issue.received === 'undefined', message: needsTarget },
  // the word target's own rule, in the schema's words
  { at: 'targetWords', when: (issue) => issue.code === 'custom', message: (issue) => issue.message },
  { at: 'targetWords', message: 'targetWords needs whole numbers min and max.' },
  { message: (issue) => `The brief's "${issue.path[0]}" is not valid.` },
];

// The brief as the request's own shape reads it (a new document's needs its word target).
function readBrief(shape, brief) {
  return readBody(shape.brief, brief, briefRefusals);
}

function checkLabels(store, workspaceId, ids) {
  if (ids === undefined) return;
  if (!Array.isArray(ids) || ids.length > 50) throw invalid('labelIds must be a list of at most 50 ids.');
  for (const id of ids) if (!store.labels.some((l) => l.id === id && l.workspaceId === workspaceId)) throw invalid(`No label ${id} in this workspace.`);
}

function checkSeat(store, workspaceId, userId, what) {
  if (userId === undefined || userId === null) return;
  if (!store.roleIn(workspaceId, userId)) throw invalid(`The ${what} must be a member of the workspace.`);
}

function matches(store, d, q) {
  const needle = q.toLowerCase();
  return d.title.toLowerCase().includes(needle) || store.text(d).toLowerCase().includes(needle) || `#${d.number}` === needle;
}

function listed(store, workspaceId, query) {
  const q = (query.get('q') ?? '').trim();
  const status = query.get('status');
  const label = query.get('label');
  const writer = query.get('writer');
  const editor = query.get('editor');
  const seat = (value, wanted) => wanted === null || (wanted === 'none' ? !value : value === wanted);
  return store.documents
    .filter((d) => d.workspaceId === workspaceId && !d.deletedAt)
    .filter((d) => !q || matches(store, d, q))
    .filter((d) => !status || d.status === status)
    .filter((d) => !label || (label === 'none' ? d.labelIds.length === 0 : d.labelIds.includes(label)))
    .filter((d) => seat(d.writerId, writer) && seat(d.editorId, editor))
    .sort((a, b) => a.number - b.number);
}

// Moves the writer seat, keeping the status and the holder in step.
function setWriter(store, d, writerId, actor) {
  if (writerId === d.writerId) return;
  const old = d.writerId;
  d.writerId = writerId;
  if (writerId && d.status === 'unassigned') d.status = 'in_progress';
  if (!writerId && d.status === 'in_progress') d.status = 'unassigned';
  if (old) store.notify(old, 'document_unassigned', d, actor.name);
  if (writerId) store.notify(writerId, 'document_assigned', d, actor.name);
}

function publicShare(store, token) {
  const s = store.shares.find((x) => x.token === token && !x.withdrawn);
  const d = s && store.document(s.docId);
  if (!d) throw new ApiFail(404, 'not_found', 'This link is not active.');
  return { s, d };
}

export default [
  [
    'GET',
    '/workspaces/:ws/documents',
    ({ store, user, params, query }) => {
      store.requireMember(params.ws, user);
      const all = listed(store, params.ws, query);
      const { slice, nextCursor } = page(all, query, store.settings.pageSize);
      return { documents: slice.map((d) => store.entry(d)), nextCursor, total: all.length };
    },
  ],
  [
    'POST',
    '/workspaces/:ws/documents',
    ({ store, user, params, body }) => {
      requirePermission(store.requireMember(params.ws, user), 'document.create');
      readField(documentCreateSchema.shape.title, body.title, 'A title of 1 to 300 characters is needed.');
      checkDates(documentCreateSchema.shape, body);
      const brief = readBrief(documentCreateSchema.shape, body.brief);
      if (body.language !== undefined) readField(languageCodeSchema, body.language, 'not a language code');
      checkLabels(store, params.ws, body.labelIds);
      checkSeat(store, params.ws, body.writerId, 'writer');
      checkSeat(store, params.ws, body.editorId, 'editor');
      const number = Math.max(0, ...store.documents.filter((d) => d.workspaceId === params.ws).map((d) => d.number)) + 1;
      const now = new Date().toISOString();
      const d = store.addDocument({
        id: store.newId('document'),
        workspaceId: params.ws,
        number,
        title: body.title.trim(),
        status: 'unassigned',
        writerId: null,
        editorId: body.editorId ?? null,
        labelIds: body.labelIds ?? [],
        startAt: body.startAt ?? null,
        dueAt: body.dueAt,
        language: body.language ?? 'en-GB',
        brief,
        approvesOwnWork: false,
        reviewNote: null,
        reviewNoteByName: null,
        createdAt: now,
        updatedAt: now,
        deletedAt: null,
      });
      if (body.writerId) setWriter(store, d, body.writerId, user);
      store.record(d.workspaceId, user, 'document.create', { title: d.title, number: d.number });
      return { document: store.entry(d) };
    },
  ],
  [
    'PATCH',
    '/documents/:id',
    ({ store, user, params, body }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      requirePermission(role, 'document.settings');
      if (body.title !== undefined) readField(documentCreateSchema.shape.title, body.title, 'A title of 1 to 300 characters is needed.');
      checkDates(documentUpdateSchema.shape, body);
      const brief = readBrief(documentUpdateSchema.shape, body.brief);
      if (body.language !== undefined) readField(languageCodeSchema, body.language, 'not a language code');
      checkLabels(store, d.workspaceId, body.labelIds);
      if (body.title !== undefined) d.title = body.title.trim();
      // The dialog sends the brief fields it edits; the others stay as they were.
      if (brief !== undefined) d.brief = { ...(d.brief ?? {}), ...brief };
      for (const k of ['startAt', 'dueAt', 'language', 'labelIds']) if (body[k] !== undefined) d[k] = body[k];
      d.updatedAt = new Date().toISOString();
      return { document: store.entry(d) };
    },
  ],
  [
    'POST',
    '/documents/:id/assign',
    ({ store, user, params, body }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      if (body.writerId !== undefined) requirePermission(role, 'document.reassignWriter');
      if (body.editorId !== undefined) requirePermission(role, 'document.reassignEditor');
      checkSeat(store, d.workspaceId, body.writerId, 'writer');
      checkSeat(store, d.workspaceId, body.editorId, 'editor');
      checkDates(assignSchema.shape, body);
      if (body.writerId !== undefined) setWriter(store, d, body.writerId, user);
      if (body.editorId !== undefined) d.editorId = body.editorId;
      if (body.writerId !== undefined || body.editorId !== undefined) store.record(d.workspaceId, user, 'document.assign', { title: d.title, number: d.number });
      if (body.startAt !== undefined) d.startAt = body.startAt;
      if (body.dueAt !== undefined && body.dueAt !== null) d.dueAt = body.dueAt;
      d.updatedAt = new Date().toISOString();
      revalidateHolder(store, d);
      return { document: store.entry(d) };
    },
  ],
  [
    'POST',
    '/documents/:id/transition',
    ({ store, user, params, body }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      const to = readField(transitionSchema.shape.to, body.to, 'to must be a document status.');
      readField(transitionSchema.shape.note, body.note, 'A note is a text of at most 2000 characters.');
      const assignee = d.writerId === user.id;
      const managing = isManaging(role);
      const empty = store.entry(d).wordCount === 0;
      const from = d.status;
      if (from === 'in_progress' && to === 'in_review') {
        if (!assignee) throw new ApiFail(403, 'not_assigned', 'Only the assigned writer can send this for review.');
        if (empty) throw new ApiFail(409, 'nothing_written', 'There is nothing written yet.');
      } else if (to === 'approved' && (from === 'in_review' || from === 'in_progress')) {
        const own = from === 'in_progress' && assignee && d.approvesOwnWork;
        if (!managing && !own) throw new ApiFail(403, 'not_yours_to_change', 'Only an admin or an editor can approve.');
        if (empty) throw new ApiFail(409, 'nothing_written', 'There is nothing written yet.');
      } else if (to === 'in_progress' && (from === 'in_review' || from === 'approved')) {
        if (!managing) throw new ApiFail(403, 'not_yours_to_change', 'Only an admin or an editor can do that.');
      } else {
        throw new ApiFail(409, 'invalid_transition', `A document cannot move from ${from} to ${to}.`);
      }
      d.status = to;
      const note = typeof body.note === 'string' ? body.note.trim() : '';
      if (to === 'in_review') {
        d.reviewNote = null;
        d.reviewNoteByName = null;
        store.notify(d.editorId, 'submitted_for_review', d, user.name);
      } else if (to === 'in_progress') {
        d.reviewNote = note || null;
        d.reviewNoteByName = note ? user.name : null;
        store.notify(d.writerId, from === 'approved' ? 'reopened' : 'sent_back', d, user.name);
      } else if (to === 'approved' && d.writerId !== user.id) {
        store.notify(d.writerId, 'approved', d, user.name);
      }
      d.updatedAt = new Date().toISOString();
      store.record(d.workspaceId, user, 'document.moved', { title: d.title, from, to });
      const frame = { t: 'document', status: d.status };
      if (d.reviewNote) Object.assign(frame, { reviewNote: d.reviewNote, reviewNoteByName: d.reviewNoteByName });
      store.broadcast(d.id, frame);
      return { document: store.entry(d) };
    },
  ],
  [
    'GET',
    '/public/shares/:token/images/:imageId',
    ({ store, params }) => {
      const { d } = publicShare(store, params.token);
      const img = store.images.find((i) => i.id === params.imageId && i.docId === d.id);
      if (!img) throw new ApiFail(404, 'not_found', 'No such image.');
      return { mime: img.mime, data: img.data };
    },
    { auth: false },
  ],
];
