// Writing analysis and replay, computed plainly from the accepted envelopes.
import { ReplaceStep } from '@tiptap/pm/transform';
import { Slice } from '@tiptap/pm/model';
import { ApiFail } from '../store.mjs';
import { readDocument, plainText, emptyDocument } from '../schema.mjs';

const GAP_ACTIVE = 2 * 60_000;
const GAP_SESSION = 30 * 60_000;
const words = (text) => (text.match(/\S+/g) ?? []).length;
const iso = (ms) => new Date(ms).toISOString();

function work(store, d, envelopes, flags) {
  const text = store.text(d);
  const typed = envelopes.reduce((n, e) => n + Math.max(0, e.meta?.charDelta ?? 0), 0);
  const times = envelopes.map((e) => e.at);
  let activeMs = 0;
  const sessions = [];
  envelopes.forEach((e, i) => {
    const gap = i ? e.at - envelopes[i - 1].at : Infinity;
    if (gap <= GAP_ACTIVE) activeMs += gap;
    if (gap > GAP_SESSION) sessions.push({ startedAt: iso(e.at), activeMs: 0, words: 0, chars: 0 });
    const s = sessions[sessions.length - 1];
    if (gap <= GAP_ACTIVE) s.activeMs += gap;
    s.chars += Math.max(0, e.meta?.charDelta ?? 0);
    s.words = Math.round(s.chars / 5);
  });
  const bySrc = {};
  for (const e of envelopes) {
    const src = e.meta?.src ?? 'keyboard';
    if (src === 'keyboard') continue;
    bySrc[src] ??= { src, count: 0, chars: 0 };
    bySrc[src].count += 1;
    bySrc[src].chars += Math.max(0, e.meta?.charDelta ?? 0);
  }
  const moves = envelopes.filter((e) => e.meta?.src === 'internal_move');
  return {
    wordsFinal: words(text),
    charsFinal: text.length,
    wordsTyped: Math.round(typed / 5),
    charsTyped: typed,
    firstActivityAt: times.length ? iso(times[0]) : '',
    lastActivityAt: times.length ? iso(times[times.length - 1]) : '',
    elapsedMs: times.length ? times[times.length - 1] - times[0] : 0,
    activeMs,
    effectiveWpm: activeMs > 0 ? Math.round(typed / 5 / (activeMs / 60_000)) : null,
    sessions: sessions.length,
    revisionRatio: typed > 0 ? Math.max(0, (typed - text.length) / typed) : null,
    deletions: envelopes.filter((e) => (e.meta?.charDelta ?? 0) < 0).length,
    internalMoves: moves.length,
    internalMoveChars: moves.reduce((n, e) => n + Math.max(0, e.meta?.charDelta ?? 0), 0),
    blockedPastes: flags.filter((f) => f.type === 'paste_blocked').length,
    timeline: envelopes.map((e) => ({ at: iso(e.at), words: Math.round(e.chars / 5), chars: e.chars })),
    nonKeyboardOps: Object.values(bySrc),
    sessionBreakdown: sessions,
  };
}

function report(envelopes) {
  return {
    score: null,
    confidence: 'none',
    summary: envelopes.length ? 'Not enough writing yet to judge how it came about.' : 'Nothing has been written here yet.',
    characters: envelopes.reduce((n, e) => n + Math.max(0, e.meta?.charDelta ?? 0), 0),
    edits: envelopes.length,
    signals: [],
  };
}

function integrity(store, d) {
  const ids = [...new Set(d.envelopes.map((e) => e.userId))];
  return {
    title: d.title,
    work: work(store, d, d.envelopes, d.integrity),
    report: report(d.envelopes),
    authors: ids.map((id) => {
      const mine = d.envelopes.filter((e) => e.userId === id);
      return { authorId: id, name: store.user(id)?.name ?? 'Somebody', work: work(store, d, mine, d.integrity.filter((f) => f.userId === id)), report: report(mine) };
    }),
  };
}

// The replay starts from the empty document: seeded content arrives as one first step.
function replay(store, d) {
  const ops = [];
  const base = readDocument(d.baseDoc);
  const empty = readDocument(emptyDocument);
  if (!base.eq(empty)) {
    const step = new ReplaceStep(0, empty.content.size, new Slice(base.content, 0, 0));
    ops.push({ authorId: d.writerId ?? 'seed', steps: [step.toJSON()], receivedAt: d.createdAt, meta: { src: 'keyboard', keyCount: 0, charDelta: plainText(base).length } });
  }
  for (const e of d.envelopes) ops.push({ authorId: e.userId, steps: e.steps, receivedAt: iso(e.at), meta: { src: e.meta?.src, keyCount: e.meta?.keyCount ?? 0, charDelta: e.meta?.charDelta ?? 0 } });
  return { ops };
}

function shared(store, token) {
  const s = store.shares.find((x) => x.token === token && !x.withdrawn);
  const d = s && store.document(s.docId);
  if (!d || !s.includeAnalysis) throw new ApiFail(404, 'not_found', 'This link shows no analysis.');
  return d;
}

export default [
  ['GET', '/docs/:id/integrity', ({ store, user, params }) => integrity(store, store.requireDocument(params.id, user).doc)],
  ['GET', '/docs/:id/replay', ({ store, user, params }) => replay(store, store.requireDocument(params.id, user).doc)],
  ['GET', '/public/shares/:token/integrity', ({ store, params }) => integrity(store, shared(store, params.token)), { auth: false }],
  ['GET', '/public/shares/:token/replay', ({ store, params }) => replay(store, shared(store, params.token)), { auth: false }],
];
