// The Newsroom's log: one entry of every action the logbook reads (plus one it
// does not know, and one without its details) on the day before the server
// started, and fifty older entries so the log has a second page.
const DAY = 86_400_000;
const HOUR = 3_600_000;

export const LOG_KINDS = [
  ['document.create', { title: 'Spring launch announcement', number: 1 }],
  ['document.delete', { title: 'Old draft', number: 31 }],
  ['document.unbin', { title: 'Old draft', number: 31 }],
  ['document.assign', { title: 'Harbour redevelopment', number: 12 }],
  ['workspace.bin.empty', { documentsDestroyed: 2 }],
  ['workspace.rename', { from: 'News desk', to: 'Newsroom' }],
  ['workspace.delete', {}],
  ['workspace.member.role', { role: 'editor' }],
  ['workspace.member.add', { role: 'writer' }],
  ['workspace.member.remove', {}],
  ['workspace.joined', { role: 'writer' }],
  ['invitation.create', { email: 'new.writer@demo.mirel.test', role: 'writer' }],
  ['invitation.revoke', { email: 'gone@demo.mirel.test' }],
  ['document.create', undefined],
  ['workspace.archive', { note: 'an action this client does not know' }],
];

export function logbook(base, { newsroom, blog, makeId, actors }) {
  const iso = (ms) => new Date(ms).toISOString();
  const entries = [];
  let n = 0;
  const add = (workspaceId, actorName, action, meta, at) => {
    const entry = { id: makeId('log', ++n), workspaceId, actorName, action, createdAt: iso(at) };
    if (meta !== undefined) entry.meta = meta;
    entries.push(entry);
  };
  // Yesterday, one hour apart, in the order of the table (the last is the newest).
  LOG_KINDS.forEach(([action, meta], i) => add(newsroom, actors[i % actors.length], action, meta, base - DAY + (i + 1) * HOUR));
  for (let i = 0; i < 50; i++) add(newsroom, actors[0], 'document.create', { title: `Briefing note ${i + 1}`, number: 100 + i }, base - (2 + i) * DAY);
  add(blog, actors[0], 'workspace.joined', { role: 'admin' }, base - 40 * DAY);
  return entries;
}
