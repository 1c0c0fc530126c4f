// GET /reports: day-by-day and per-writer figures over the workspaces the
// caller runs, answered from a fixed fixture of report documents (below), not
// from the list's documents, so every filter has something to narrow.
import { ApiFail, hasPermission } from '../store.mjs';
import { USERS, WORKSPACES, makeId } from '../seed.mjs';

const DAY = 86_400_000;
const MINUTE = 60_000;
const LIST_LIMIT = 200;
const MAX_DAYS = 3 * 366;
const FIXTURE_DAYS = 75;

const day = (ms) => new Date(ms).toISOString().slice(0, 10);

// A small deterministic generator, so the fixture is the same on every start.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/**
 * The report fixture: documents of Newsroom and Blog raised over the last
 * FIXTURE_DAYS days, each with the times it moved on (null when it has not) and
 * what its delivery measured. Labels are the seeded ones of each workspace.
 */
export function reportFixture(base, labels) {
  const rand = generator(22);
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const writers = {
    [WORKSPACES.newsroom.id]: [USERS.writer.id, USERS.writer2.id, USERS.writer2.id, USERS.editor.id],
    [WORKSPACES.blog.id]: [USERS.writer.id, USERS.writer.id, USERS.admin.id],
  };
  const docs = [];
  for (let d = FIXTURE_DAYS - 1; d >= 0; d--) {
    // Quiet days now and then, so the chart and table show zero days too.
    const count = d % 9 === 4 ? 0 : 1 + Math.floor(rand() * 3);
    for (let i = 0; i < count; i++) {
      const workspaceId = rand() < 0.7 ? WORKSPACES.newsroom.id : WORKSPACES.blog.id;
      const own = labels.filter((l) => l.workspaceId === workspaceId).map((l) => l.id);
      const labelIds = own.filter(() => rand() < 0.35);
      const raisedAt = base - d * DAY + Math.floor(rand() * 20) * 3_600_000 + 3_600_000;
      const stage = rand();
      const startedAt = stage > 0.15 ? raisedAt + Math.floor(rand() * 2) * DAY + 2 * 3_600_000 : null;
      const submittedAt = startedAt && stage > 0.4 ? startedAt + Math.floor(1 + rand() * 3) * DAY : null;
      const deliveredAt = submittedAt && stage > 0.55 ? submittedAt + Math.floor(rand() * 2) * DAY + 3_600_000 : null;
      const now = base + DAY - 1;
      const at = (t) => (t != null && t <= now ? t : null);
      const target = rand() < 0.8 ? pick([[300, 500], [600, 900], [800, 1200], [1000, 1500]]) : null;
      const words = 250 + Math.floor(rand() * 1200);
      docs.push({
        id: makeId('document', 5000 + docs.length),
        workspaceId,
        writerId: startedAt ? pick(writers[workspaceId]) : null,
        labelIds,
        raisedAt,
        startedAt: at(startedAt),
        submittedAt: at(submittedAt),
        deliveredAt: at(deliveredAt),
        words,
        targetWords: target ? (target[0] + target[1]) / 2 : null,
        activeMs: rand() < 0.1 ? 0 : Math.floor((10 + rand() * 80) * MINUTE),
        submits: 1 + Math.floor(rand() * rand() * 3),
        comments: Math.floor(rand() * 6),
      });
    }
  }
  // Delivered work whose writer was taken off it afterwards: counted, credited to nobody.
  for (const d of docs.filter((x) => x.deliveredAt).slice(-3)) d.writerId = null;
  return docs;
}

const status = (d) => (d.deliveredAt ? 'approved' : d.submittedAt ? 'in_review' : d.startedAt ? 'in_progress' : 'unassigned');

function idList(query, key) {
  const raw = query.get(key);
  if (raw == null || raw === '') return null;
  const ids = raw.split(',').filter(Boolean);
  if (ids.length > LIST_LIMIT || raw.length > LIST_LIMIT * 40) throw new ApiFail(400, 'invalid', `Too many ${key}.`);
  return ids;
}

function timeParam(query, key) {
  const raw = query.get(key);
  if (raw == null || raw === '') return null;
  const t = Date.parse(raw);
  if (!/^\d{4}-\d{2}-\d{2}T/.test(raw) || Number.isNaN(t)) throw new ApiFail(400, 'invalid', `"${key}" is not a time.`);
  return t;
}

const inRange = (t, from, to) => t != null && t >= from && t <= to;
const round1 = (n) => Math.round(n * 10) / 10;

export function buildReport(store, user, query) {
  const from = timeParam(query, 'from');
  const to = timeParam(query, 'to');
  const chosenWs = idList(query, 'workspaces');
  const writers = idList(query, 'writers');
  const labels = idList(query, 'labels');
  const fixture = (store.reportDocs ??= reportFixture(store.base, store.labels));

  const runs = store.workspaces.filter((w) => hasPermission(store.roleIn(w.id, user.id), 'reports.read'));
  const scope = chosenWs ? runs.filter((w) => chosenWs.includes(w.id)) : runs;
  const scopeIds = scope.map((w) => w.id);
  const peopleIds = new Set([
    ...store.members.filter((m) => scopeIds.includes(m.workspaceId) && m.role === 'writer').map((m) => m.userId),
    ...fixture.filter((d) => scopeIds.includes(d.workspaceId) && d.writerId).map((d) => d.writerId),
  ]);
  const answer = {
    workspaces: runs.map(({ id, name }) => ({ id, name })),
    people: [...peopleIds].map((id) => ({ userId: id, name: store.user(id)?.name ?? '' })).sort((a, b) => a.name.localeCompare(b.name)),
    labels: store.labels.filter((l) => scopeIds.includes(l.workspaceId)).map(({ id, name, color }) => ({ id, name, color })),
  };
  // Nothing the caller runs is in scope: there is nothing to count.
  if (scope.length === 0) return answer;

  const end = to ?? store.base + DAY - 1;
  const start = from ?? Math.min(end, ...fixture.map((d) => d.raisedAt));
  const firstDay = Math.floor(start / DAY) * DAY;
  if (end >= firstDay && (end - firstDay) / DAY > MAX_DAYS) throw new ApiFail(400, 'invalid', 'That range is too long.');

  const docs = fixture.filter(
    (d) =>
      scopeIds.includes(d.workspaceId) &&
      (!writers || (d.writerId && writers.includes(d.writerId))) &&
      (!labels || d.labelIds.some((l) => labels.includes(l))),
  );
  const count = (key) => docs.filter((d) => inRange(d[key], start, end)).length;
  const daily = [];
  for (let t = firstDay; t <= end; t += DAY) {
    const dayEnd = t + DAY - 1;
    const n = (key) => docs.filter((d) => inRange(d[key], Math.max(t, start), Math.min(dayEnd, end))).length;
    daily.push({ day: day(t), raised: n('raisedAt'), started: n('startedAt'), submitted: n('submittedAt'), delivered: n('deliveredAt') });
  }

  const byWriter = [];
  for (const id of [...new Set(docs.map((d) => d.writerId).filter(Boolean))]) {
    const mine = docs.filter((d) => d.writerId === id);
    const holding = mine.filter((d) => status(d) !== 'approved');
    const delivered = mine.filter((d) => inRange(d.deliveredAt, start, end));
    if (holding.length === 0 && delivered.length === 0) continue;
    const targeted = delivered.filter((d) => d.targetWords != null);
    const activeMs = delivered.reduce((s, d) => s + d.activeMs, 0);
    const words = delivered.reduce((s, d) => s + d.words, 0);
    byWriter.push({
      userId: id,
      name: store.user(id)?.name ?? '',
      assigned: holding.length,
      inProgress: holding.filter((d) => status(d) === 'in_progress').length,
      inReview: holding.filter((d) => status(d) === 'in_review').length,
      delivered: delivered.length,
      wordsAgainstTarget: targeted.reduce((s, d) => s + d.words, 0),
      targetWords: targeted.reduce((s, d) => s + d.targetWords, 0),
      activeMs,
      wpm: activeMs >= 30_000 ? Math.round(words / (activeMs / MINUTE)) : null,
      submitsPerDoc: delivered.length ? round1(delivered.reduce((s, d) => s + d.submits, 0) / delivered.length) : null,
      commentsPerDoc: delivered.length ? round1(delivered.reduce((s, d) => s + d.comments, 0) / delivered.length) : null,
    });
  }

  return {
    range: { from: new Date(start).toISOString(), to: new Date(end).toISOString() },
    totals: {
      raised: count('raisedAt'),
      started: count('startedAt'),
      submitted: count('submittedAt'),
      delivered: count('deliveredAt'),
      openInProgress: docs.filter((d) => status(d) === 'in_progress').length,
      openInReview: docs.filter((d) => status(d) === 'in_review').length,
    },
    daily,
    ...answer,
    byWriter,
    deliveredUnattributed: docs.filter((d) => !d.writerId && inRange(d.deliveredAt, start, end)).length,
  };
}

export default [['GET', '/reports', ({ store, user, query }) => buildReport(store, user, query)]];
