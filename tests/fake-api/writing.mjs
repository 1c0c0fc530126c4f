// A long, deterministic record of writing for one seeded document: three
// authors over three sittings, typing, corrections, paragraphs, formatting,
// internal moves, dictation, undo and refused pastes — more than 10,000
// operations, built once per process and handed to each fresh store.
import { Transform } from '@tiptap/pm/transform';
import { documentSchema, emptyDocument, readDocument } from './schema.mjs';

export const WRITING_DOC_TITLE = 'Interview: the lighthouse keeper';

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;

const WORDS = (
  'the keeper climbs stairs every night lamp turns over the water and she counts the ships that pass ' +
  'forty years on the rock salt wind glass brass oil and a logbook kept in careful hand ' +
  'storms came in winter she stayed when the relief boat could not land bread ran short ' +
  'radio crackled gulls nested on the gallery rail fog horn sounded for three days'
).split(' ');

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The end of a random text block, or of the last one.
function blockEnd(doc, pick) {
  if (pick === undefined && doc.lastChild?.isTextblock) return doc.content.size - 1;
  const ends = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      ends.push(pos + 1 + node.content.size);
      return false;
    }
    return true;
  });
  return pick === undefined ? ends[ends.length - 1] : ends[Math.floor(pick * ends.length)];
}

// A run of plain text right before pos inside its text block, at most n long.
function textBefore(doc, pos, n) {
  const $pos = doc.resolve(pos);
  return Math.min(n, $pos.parentOffset, $pos.parent.textContent.length);
}

// The length of the last word before pos, with the space before it.
function lastWord(doc, pos) {
  const $pos = doc.resolve(pos);
  const text = $pos.parent.textBetween(0, $pos.parentOffset, undefined, '\ufffc');
  const m = / ?[^ ]+$/.exec(text);
  return m ? m[0].length : 0;
}

function generate(start, authors) {
  const rnd = random(0x1e1e);
  let doc = readDocument(emptyDocument);
  const ops = [];
  const flags = [];
  let at = start;
  let words = 0;
  let chars = 0;

  const push = (userId, tr, src, keyCount, charDelta, extra) => {
    if (!tr.steps.length) return;
    doc = tr.doc;
    chars += charDelta;
    ops.push({ at, userId, steps: tr.steps.map((s) => s.toJSON()), meta: { src, keyCount, charDelta, ...extra }, chars });
  };

  const act = (userId, middle) => {
    const pos = middle ? blockEnd(doc, rnd()) : blockEnd(doc);
    const r = rnd();
    const tr = new Transform(doc);
    if (r < 0.7) {
      const word = WORDS[Math.floor(rnd() * WORDS.length)];
      const text = (textBefore(doc, pos, 1) ? ' ' : '') + (words % 14 === 0 ? word[0].toUpperCase() + word.slice(1) : word);
      tr.insert(pos, documentSchema.text(text));
      words += 1;
      push(userId, tr, 'keyboard', text.length, text.length);
    } else if (r < 0.82) {
      // a word taken back
      const n = lastWord(doc, pos);
      if (!n) return act(userId, middle);
      tr.delete(pos - n, pos);
      push(userId, tr, 'keyboard', n, -n);
    } else if (r < 0.87) {
      if (textBefore(doc, pos, 40) < 40) return act(userId, middle);
      tr.split(pos, 1, [{ type: documentSchema.nodes.paragraph }]);
      push(userId, tr, 'keyboard', 1, 0);
    } else if (r < 0.9) {
      const n = lastWord(doc, pos);
      if (n < 4) return act(userId, middle);
      tr.addMark(pos - n + 1, pos, documentSchema.marks[rnd() < 0.5 ? 'bold' : 'italic'].create());
      push(userId, tr, 'toolbar', 0, 0);
    } else if (r < 0.93) {
      // a phrase of the text cut and put back at the writer's place
      const from = blockEnd(doc, rnd());
      const n = lastWord(doc, from);
      if (n < 3 || from === pos) return act(userId, middle);
      const slice = doc.slice(from - n, from);
      tr.delete(from - n, from);
      tr.replace(tr.mapping.map(pos), tr.mapping.map(pos), slice);
      push(userId, tr, 'internal_move', 0, 0, { movedChars: n });
    } else if (r < 0.95) {
      const text = ' ' + Array.from({ length: 5 }, () => WORDS[Math.floor(rnd() * WORDS.length)]).join(' ');
      tr.insert(pos, documentSchema.text(text));
      push(userId, tr, 'dictation', 0, text.length);
    } else if (r < 0.97) {
      const n = lastWord(doc, pos);
      if (!n) return act(userId, middle);
      tr.delete(pos - n, pos);
      push(userId, tr, 'undo', 1, -n);
    } else if (r < 0.98) {
      flags.push({ source: 'client', userId, type: 'paste_blocked', severity: 'medium', at });
      return act(userId, middle);
    } else {
      const $pos = doc.resolve(pos);
      // a short first line becomes a heading
      if ($pos.parent.type.name !== 'paragraph' || $pos.parent.textContent.length > 40 || $pos.parent.textContent.length < 8) return act(userId, middle);
      const level = 2 + Math.floor(rnd() * 2);
      tr.setBlockType($pos.start(), $pos.end(), documentSchema.nodes.heading, { level });
      push(userId, tr, 'toolbar', 0, 0);
    }
  };

  // [author, operations, middle of the text?, a second author interleaved]
  const sittings = [
    [authors.writer, 4500, false],
    [authors.editor, 1500, true],
    [authors.writer, 4200, false, authors.other],
  ];
  for (const [userId, count, middle, other] of sittings) {
    for (let i = 0; i < count; i++) {
      at += 400 + Math.floor(rnd() * 2100);
      if (rnd() < 0.004) at += 3 * MINUTE + Math.floor(rnd() * 7 * MINUTE);
      if (other && i % 8 === 7) act(other, true);
      else act(userId, middle);
    }
    at += 2 * HOUR + Math.floor(rnd() * HOUR);
  }
  return { ops, flags, doc: doc.toJSON() };
}

let cached;

// Gives the seeded document its long record, its text being where that record ends.
export function seedWriting(store) {
  const d = store.documents.find((x) => x.title === WRITING_DOC_TITLE);
  if (!d) return;
  const byEmail = (email) => store.users.find((u) => u.email === email)?.id;
  const authors = { writer: d.writerId, editor: d.editorId ?? byEmail('editor@demo.mirel.test'), other: byEmail('writer@demo.mirel.test') };
  const start = store.base - 3 * 24 * HOUR + 9 * HOUR;
  if (!cached || cached.start !== start) cached = { start, ...generate(start, authors) };
  d.baseDoc = emptyDocument;
  d.node = readDocument(cached.doc);
  // an envelope's version is the document's version once its steps are in, as for every other envelope
  let version = 0;
  d.envelopes = cached.ops.map((o) => {
    const v = version;
    version += o.steps.length;
    return { at: o.at, sessionId: null, userId: o.userId, seq: null, v, version, steps: o.steps, meta: o.meta, chars: o.chars };
  });
  d.steps = cached.ops.flatMap((o) => o.steps);
  d.version = d.steps.length;
  d.integrity = cached.flags.map((f) => ({ ...f }));
}
