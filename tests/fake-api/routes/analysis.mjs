// Writing analysis and replay, computed plainly from the accepted envelopes.
import { ReplaceStep } from '@tiptap/pm/transform';
import { Slice } from '@tiptap/pm/model';
import { ApiFail } from '../store.mjs';
import { readDocument, plainText, emptyDocument } from '../schema.mjs';
import { countWords } from '../client.mjs';

const GAP_ACTIVE = 2 * 60_000;
const GAP_SESSION = 30 * 60_000;
const TIMELINE_SLICES = 48;
const iso = (ms) => new Date(ms).toISOString();
const typedOf = (e) => Math.max(0, e.meta?.charDelta ?? 0);
const sum = (list, f) => list.reduce((n, x) => n + f(x), 0);

// Up to TIMELINE_SLICES equal slices of the writing's span, empty ones left out.
function timeline(envelopes) {
  if (!envelopes.length) return [];
  const first = envelopes[0].at;
  const span = Math.max(1, envelopes[envelopes.length - 1].at - first);
  const slices = new Map();
  for (const e of envelopes) {
    const i = Math.min(TIMELINE_SLICES - 1, Math.floor(((e.at - first) / span) * TIMELINE_SLICES));
    // `at` is a wire time in epoch milliseconds
    const s = slices.get(i) ?? { at: Math.round(first + (i * span) / TIMELINE_SLICES), words: 0, chars: 0 };
    s.chars += typedOf(e);
    slices.set(i, s);
  }
  return [...slices.values()].map((s) => ({ ...s, words: Math.round(s.chars / 5) }));
}

// The share of the finished text of a set of envelopes: their net characters
// out of everyone's, so a writer whose text was all deleted has none.
function work(store, d, envelopes, flags, share = 1) {
  const text = store.text(d);
  const typed = sum(envelopes, typedOf);
  const times = envelopes.map((e) => e.at);
  let activeMs = 0;
  const sessions = [];
  envelopes.forEach((e, i) => {
    const gap = i ? e.at - envelopes[i - 1].at : Infinity;
    if (gap <= GAP_ACTIVE) activeMs += gap;
    if (gap > GAP_SESSION) sessions.push({ startedAt: iso(e.at), activeMs: 0, words: 0, chars: 0 });
    const s = sessions[sessions.length - 1];
    if (gap <= GAP_ACTIVE) s.activeMs += gap;
    s.chars += typedOf(e);
    s.words = Math.round(s.chars / 5);
  });
  const bySrc = {};
  for (const e of envelopes) {
    const src = e.meta?.src ?? 'keyboard';
    if (src === 'keyboard') continue;
    bySrc[src] ??= { src, count: 0, chars: 0 };
    bySrc[src].count += 1;
    bySrc[src].chars += typedOf(e) || (e.meta?.movedChars ?? 0);
  }
  const moves = envelopes.filter((e) => e.meta?.src === 'internal_move');
  const charsFinal = Math.round(text.length * share);
  const wordsFinal = Math.round(countWords(text) * share);
  return {
    wordsFinal,
    charsFinal,
    wordsTyped: Math.round(typed / 5),
    charsTyped: typed,
    firstActivityAt: times.length ? iso(times[0]) : '',
    lastActivityAt: times.length ? iso(times[times.length - 1]) : '',
    elapsedMs: times.length ? times[times.length - 1] - times[0] : 0,
    activeMs,
    effectiveWpm: activeMs > 0 && wordsFinal > 0 ? Math.round(wordsFinal / (activeMs / 60_000)) : null,
    sessions: sessions.length,
    revisionRatio: typed > 0 && charsFinal > 0 ? Math.round((typed / charsFinal) * 100) / 100 : null,
    deletions: envelopes.filter((e) => (e.meta?.charDelta ?? 0) < 0 && e.meta?.src === 'keyboard').length,
    internalMoves: moves.length,
    internalMoveChars: sum(moves, (e) => typedOf(e) || (e.meta?.movedChars ?? 0)),
    blockedPastes: flags.filter((f) => f.type === 'paste_blocked').length,
    timeline: timeline(envelopes),
    nonKeyboardOps: Object.values(bySrc),
    sessionBreakdown: sessions,
  };
}

const clamp = (n) => Math.max(0, Math.min(100, Math.round(n)));

// A plain reading of the figures; too little writing is not judged.
function report(w, edits) {
  const characters = w.charsTyped;
  if (edits < 200) {
    return {
      score: null,
      confidence: 'none',
      summary: edits ? 'Not enough writing yet to judge how it came about.' : 'Nothing has been written here yet.',
      characters,
      edits,
      signals: [],
    };
  }
  const keyboardShare = w.charsTyped > 0 ? 1 - sum(w.nonKeyboardOps.filter((o) => o.src === 'dictation'), (o) => o.chars) / w.charsTyped : 1;
  const signals = [
    { key: 'keyboard', label: 'Typed at the keyboard', score: clamp(keyboardShare * 100) },
    { key: 'revision', label: 'Revision while drafting', score: w.revisionRatio == null ? null : clamp((w.revisionRatio - 1) * 400 + 40) },
    { key: 'pace', label: 'Composition pace', score: w.effectiveWpm == null ? null : clamp(100 - Math.max(0, w.effectiveWpm - 40) * 2) },
    { key: 'pastes', label: 'Paste attempts', score: clamp(100 - w.blockedPastes * 6) },
  ];
  const scored = signals.filter((s) => s.score != null);
  const score = clamp(sum(scored, (s) => s.score) / scored.length);
  return {
    score,
    confidence: edits < 2000 ? 'low' : 'high',
    summary:
      score >= 70
        ? 'Written steadily at the keyboard, with the corrections and rewrites of ordinary drafting.'
        : score >= 40
          ? 'Mostly typed here, with a few stretches worth a look at the replay.'
          : 'Much of this text did not arrive the way drafting usually does.',
    characters,
    edits,
    signals,
  };
}

function integrity(store, d) {
  const ids = [...new Set(d.envelopes.map((e) => e.userId))];
  const net = (list) => Math.max(0, sum(list, (e) => e.meta?.charDelta ?? 0));
  const all = net(d.envelopes) || 1;
  const whole = work(store, d, d.envelopes, d.integrity);
  return {
    title: d.title,
    work: whole,
    report: report(whole, d.envelopes.length),
    authors: ids.map((id) => {
      const mine = d.envelopes.filter((e) => e.userId === id);
      const w = work(store, d, mine, d.integrity.filter((f) => f.userId === id), ids.length === 1 ? 1 : net(mine) / all);
      return { authorId: id, name: store.user(id)?.name ?? 'Somebody', work: w, report: report(w, mine.length) };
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
