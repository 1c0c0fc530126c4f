// The demo organisation. Ids are fixed; times are fixed offsets from the start
// of the UTC day on which the server started, so "due today" stays due today.
import { docFromText } from './schema.mjs';
import { landscapePng } from './png.mjs';
import { logbook } from './logbook.mjs';

export const DEMO_PASSWORD = 'demo-password-1';
const DAY = 86_400_000;
const HOUR = 3_600_000;

// Readable fixed UUIDs: the first group names the kind, the last the number.
const KINDS = { user: '10000000', workspace: '20000000', document: '30000000', label: '40000000', notification: '50000000', invitation: '60000000', session: '70000000', thread: '80000000', comment: '81000000', image: '90000000', log: 'a0000000' };
export function makeId(kind, n) {
  return `${KINDS[kind]}-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

const iso = (ms) => new Date(ms).toISOString();
const dayEnd = (ms) => iso(Math.floor(ms / DAY) * DAY + DAY - 1);
const dayStart = (ms) => iso(Math.floor(ms / DAY) * DAY);

export const USERS = {
  admin: { id: makeId('user', 1), name: 'Ada Admin', email: 'admin@demo.mirel.test' },
  editor: { id: makeId('user', 2), name: 'Eddie Editor', email: 'editor@demo.mirel.test' },
  writer: { id: makeId('user', 3), name: 'Wren Writer', email: 'writer@demo.mirel.test' },
  writer2: { id: makeId('user', 4), name: 'Wade Writer', email: 'writer2@demo.mirel.test' },
  unconfirmed: { id: makeId('user', 5), name: 'Una Unconfirmed', email: 'unconfirmed@demo.mirel.test' },
  outsider: { id: makeId('user', 6), name: 'Olive Outsider', email: 'outsider@demo.mirel.test' },
};

export const WORKSPACES = {
  newsroom: { id: makeId('workspace', 1), name: 'Newsroom' },
  blog: { id: makeId('workspace', 2), name: 'Blog' },
};

export function createSeed(base) {
  const u = USERS;
  const users = Object.entries(u).map(([key, user], i) => ({
    ...user,
    password: DEMO_PASSWORD,
    confirmed: key !== 'unconfirmed',
    accountRole: key === 'admin' ? 'owner' : 'member',
    createdAt: iso(base - (60 - i) * DAY),
  }));

  const workspaces = [
    { ...WORKSPACES.newsroom, createdAt: iso(base - 60 * DAY) },
    { ...WORKSPACES.blog, createdAt: iso(base - 40 * DAY) },
  ];
  const nw = WORKSPACES.newsroom.id;
  const bw = WORKSPACES.blog.id;
  const members = [
    { workspaceId: nw, userId: u.admin.id, role: 'admin' },
    { workspaceId: nw, userId: u.editor.id, role: 'editor' },
    { workspaceId: nw, userId: u.writer.id, role: 'writer' },
    { workspaceId: nw, userId: u.writer2.id, role: 'writer' },
    { workspaceId: bw, userId: u.admin.id, role: 'admin' },
    { workspaceId: bw, userId: u.editor.id, role: 'editor' },
    { workspaceId: bw, userId: u.writer.id, role: 'writer' },
  ];

  const labels = [
    { id: makeId('label', 1), workspaceId: nw, name: 'Feature', color: '#2563eb' },
    { id: makeId('label', 2), workspaceId: nw, name: 'Opinion', color: '#db2777' },
    { id: makeId('label', 3), workspaceId: nw, name: 'Urgent', color: '#dc2626' },
    { id: makeId('label', 4), workspaceId: nw, name: 'Evergreen', color: '#16a34a' },
    { id: makeId('label', 5), workspaceId: bw, name: 'Tutorial', color: '#7c3aed' },
  ];
  const L = Object.fromEntries(labels.map((l) => [l.name, l.id]));

  const thread1 = makeId('thread', 1);
  const launchDoc = {
    type: 'doc',
    content: [
      { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'Spring launch' }] },
      {
        type: 'paragraph',
        content: [
          { type: 'text', text: 'This spring we open ' },
          { type: 'text', marks: [{ type: 'comment', attrs: { threadId: thread1, resolved: false } }], text: 'three new reading rooms' },
          { type: 'text', text: ' across the city.' },
        ],
      },
      { type: 'image', attrs: { imageId: makeId('image', 1), alt: 'reading-room.png', caption: 'The reading room on Quay Street', align: 'center', width: 480, height: null } },
      { type: 'paragraph', content: [{ type: 'text', text: 'Each room keeps late hours on weekdays.' }] },
    ],
  };

  // [title, status, writer, editor, labels, start offset (days), due offset (days), text]
  const crafted = [
    ['Spring launch announcement', 'in_progress', 'writer', 'editor', ['Feature'], -4, 3, launchDoc],
    ['City council budget explainer', 'in_review', 'writer', 'editor', ['Urgent'], -6, 1, 'The council meets on Thursday to vote on the budget.\nHere is what changes for residents.'],
    ['Interview: the lighthouse keeper', 'approved', 'writer2', 'editor', ['Feature'], -20, -5, 'Forty years on the rock, and she still climbs the stairs every night.'],
    ['Why we still print', 'unassigned', null, 'editor', ['Opinion'], null, 10, ''],
    ['Weekend events roundup', 'in_progress', 'writer2', null, [], -2, 0, 'Markets, music and a very small parade.'],
    ['Flood recovery, one year on', 'in_progress', 'writer', null, ['Urgent', 'Feature'], -12, -2, 'A year after the river rose, the high street is open again.'],
    ['Letters to the editor: March', 'unassigned', null, null, [], null, 14, ''],
    ['Transit strike timeline', 'in_review', 'writer2', 'admin', ['Urgent'], -3, 2, 'Day one: buses stay in the depot.\nDay two: talks resume.'],
    ['Recipe column: winter soups', 'approved', 'writer', null, ['Evergreen'], -30, -20, 'Leek and potato, then a spiced lentil soup.'],
    ['School board election guide', 'in_progress', 'writer', 'editor', ['Evergreen'], -1, 7, ''],
    ['Obituary style notes', 'unassigned', null, null, ['Evergreen'], null, 21, 'Full names on first mention.'],
    ['Harbour redevelopment', 'in_progress', 'writer2', 'editor', [], -8, 4, 'The harbour plan adds housing and a ferry stop.'],
  ];
  const statuses = ['in_progress', 'in_review', 'approved', 'unassigned'];
  for (let n = 13; n <= 30; n++) {
    const status = statuses[n % 4];
    const writer = status === 'unassigned' ? null : n % 2 ? 'writer' : 'writer2';
    crafted.push([`Briefing note ${n}`, status, writer, n % 3 ? 'editor' : null, n % 5 ? [] : ['Evergreen'], -n, 30 - n, `Notes for briefing ${n}.`]);
  }

  const blogDocs = [
    ['Getting started with Mirel', 'approved', 'writer', 'editor', ['Tutorial'], -15, -10, 'Create a workspace, invite your writers, and brief the first piece.'],
    ['Ten tips for clearer briefs', 'in_progress', 'writer', 'editor', ['Tutorial'], -3, 5, 'Say who the piece is for.'],
    ['Behind the scenes: our review desk', 'in_review', 'writer', 'editor', [], -5, 1, 'Every piece gets two readers.'],
    ['Year in review', 'unassigned', null, null, [], null, 30, ''],
  ];

  const documents = [];
  const build = (workspaceId, rows, firstId) =>
    rows.forEach(([title, status, writer, editor, labelNames, startDays, dueDays, content], i) => {
      const number = i + 1;
      documents.push({
        id: makeId('document', firstId + i),
        workspaceId,
        number,
        title,
        status,
        writerId: writer ? u[writer].id : null,
        editorId: editor ? u[editor].id : null,
        labelIds: labelNames.map((name) => L[name]),
        startAt: startDays === null ? null : dayStart(base + startDays * DAY),
        dueAt: dayEnd(base + dueDays * DAY),
        language: 'en-GB',
        brief: { targetWords: { min: 300, max: 800 } },
        approvesOwnWork: false,
        reviewNote: null,
        reviewNoteByName: null,
        createdAt: iso(base - (31 - i) * DAY + number * HOUR),
        updatedAt: iso(base - (30 - (i % 30)) * HOUR),
        deletedAt: null,
        doc: typeof content === 'string' ? (content ? docFromText(content) : { type: 'doc', content: [{ type: 'paragraph' }] }) : content,
      });
    });
  build(nw, crafted, 1);
  build(bw, blogDocs, 101);

  const byTitle = (title) => documents.find((d) => d.title === title);
  const launch = byTitle('Spring launch announcement');
  launch.brief = {
    summary: 'Announce the three new reading rooms.\n\nLead with the late opening hours; keep the tone warm.',
    targetWords: { min: 600, max: 1000 },
    contentType: 'News',
    tone: 'Warm, plain',
    keywords: ['reading rooms', 'late hours'],
    references: ['https://example.org/library-plan'],
    outline: 'Opening\nThe rooms\nHours\nQuote from the librarian',
  };
  const harbour = byTitle('Harbour redevelopment');
  harbour.reviewNote = 'Tighten the second half and add the ferry timetable.';
  harbour.reviewNoteByName = u.editor.name;
  byTitle('Ten tips for clearer briefs').approvesOwnWork = true;

  const threads = [
    {
      threadId: thread1,
      docId: launch.id,
      status: 'open',
      quote: 'three new reading rooms',
      comments: [
        { id: makeId('comment', 1), authorId: u.editor.id, authorName: u.editor.name, createdAt: iso(base - 2 * HOUR), editedAt: '', body: 'Can we name the three districts here?' },
      ],
    },
    {
      threadId: makeId('thread', 2),
      docId: launch.id,
      status: 'resolved',
      quote: 'Spring launch',
      comments: [{ id: makeId('comment', 2), authorId: u.admin.id, authorName: u.admin.name, createdAt: iso(base - 30 * HOUR), editedAt: '', body: 'Title approved.' }],
    },
  ];

  const n = (i, userKey, kind, doc, actor, extra = {}) => ({
    id: makeId('notification', i),
    userId: u[userKey].id,
    kind,
    actor: actor ? u[actor].name : undefined,
    subject: doc ? doc.title : extra.subject,
    count: extra.count ?? 1,
    docId: doc ? doc.id : undefined,
    workspaceId: doc ? doc.workspaceId : extra.workspaceId,
    read: extra.read ?? false,
    createdAt: iso(base - i * HOUR),
  });
  const notifications = [
    n(1, 'writer', 'document_assigned', launch, 'editor'),
    n(2, 'writer', 'comment_added', launch, 'editor', { count: 2 }),
    n(3, 'writer', 'document_available', byTitle('Flood recovery, one year on'), null),
    n(4, 'writer', 'approved', byTitle('Recipe column: winter soups'), 'editor', { read: true }),
    n(5, 'writer', 'workspace_joined', null, 'admin', { subject: 'Blog', workspaceId: bw, read: true }),
    n(6, 'writer2', 'sent_back', harbour, 'editor'),
    n(7, 'editor', 'submitted_for_review', byTitle('City council budget explainer'), 'writer'),
    n(8, 'editor', 'submitted_for_review', byTitle('Behind the scenes: our review desk'), 'writer'),
    n(9, 'editor', 'member_joined', null, 'writer2', { subject: 'Newsroom', workspaceId: nw, read: true }),
    n(10, 'admin', 'submitted_for_review', byTitle('Transit strike timeline'), 'writer2'),
  ];

  const invitation = (i, token, workspaceId, email, role, status, invitedBy = 'admin') => ({
    id: makeId('invitation', i),
    token,
    workspaceId,
    email,
    role,
    status,
    invitedById: u[invitedBy].id,
    createdAt: iso(base - i * DAY),
    expiresAt: iso(status === 'expired' ? base - DAY : base + 7 * DAY),
  });
  const invitations = [
    invitation(1, 'inv-pending-writer-0001', nw, 'new.writer@demo.mirel.test', 'writer', 'sent', 'editor'),
    invitation(2, 'inv-existing-editor-0001', bw, u.writer2.email, 'editor', 'sent'),
    invitation(3, 'inv-outsider-writer-0001', bw, u.outsider.email, 'writer', 'sent'),
    invitation(4, 'inv-unconfirmed-writer-0001', nw, u.unconfirmed.email, 'writer', 'sent'),
    invitation(5, 'inv-accepted-0001', nw, u.writer2.email, 'writer', 'accepted'),
    invitation(6, 'inv-revoked-0001', nw, 'gone@demo.mirel.test', 'writer', 'revoked'),
    invitation(7, 'inv-expired-0001', nw, 'late@demo.mirel.test', 'writer', 'expired'),
  ];

  const shares = [{ docId: byTitle('Interview: the lighthouse keeper').id, token: 'share-lighthouse-0001', includeAnalysis: true, allowExport: true }];

  // E-mailed recovery links: token → user; each works once.
  const recoveryTokens = [{ token: 'recovery-writer-000000000001', userId: u.writer.id, used: false }];

  return {
    business: { id: 'b0000000-0000-4000-8000-000000000001', name: 'Demo Press', billingPhone: null, billingAddress: null, taxId: null },
    users,
    workspaces,
    members,
    labels,
    documents,
    threads,
    notifications,
    invitations,
    shares,
    recoveryTokens,
    images: [{ id: makeId('image', 1), docId: launch.id, mime: 'image/png', data: landscapePng().toString('base64'), width: 480, height: 270 }],
    ignores: [],
    activity: logbook(base, { newsroom: nw, blog: bw, makeId, actors: [u.admin.name, u.editor.name, u.writer.name] }),
  };
}
