// The checker's endpoints: a small real rule set (a few misspellings and a
// repeated word) so that underlines appear on real text, the languages, and
// each user's ignores (accepted words and dismissed suggestions).
import { ApiFail } from '../store.mjs';

export const misspellings = { teh: 'the', recieve: 'receive', wrod: 'word', definately: 'definitely', seperate: 'separate', speling: 'spelling' };

function findings(text, ignores) {
  const words = new Set(ignores.filter((i) => i.kind === 'word').map((i) => i.value.toLowerCase()));
  const rules = new Set(ignores.filter((i) => i.kind === 'rule').map((i) => i.value));
  const hits = [];
  for (const m of text.matchAll(/\p{L}+/gu)) {
    const fix = misspellings[m[0].toLowerCase()];
    if (!fix || words.has(m[0].toLowerCase())) continue;
    hits.push({ id: `SPELLING:${m[0].toLowerCase()}`, start: m.index, end: m.index + m[0].length, kind: 'spelling', message: 'Possible spelling mistake found.', suggestions: [fix], text: m[0] });
  }
  for (const m of text.matchAll(/\b(\p{L}+) \1\b/giu)) {
    hits.push({ id: `WORD_REPEAT:${m[1].toLowerCase()} ${m[1].toLowerCase()}`, start: m.index + m[1].length, end: m.index + m[0].length, kind: 'grammar', message: 'The same word twice in a row.', suggestions: [''], text: m[0].slice(m[1].length) });
  }
  return hits.filter((h) => !rules.has(h.id)).sort((a, b) => a.start - b.start);
}

const mine = (store, user) => store.ignores.filter((i) => i.userId === user.id);

export default [
  [
    'POST',
    '/docs/:id/check',
    ({ store, user, params, body }) => {
      store.requireDocument(params.id, user);
      const blocks = body.blocks;
      if (!Array.isArray(blocks) || blocks.length > 40 || !blocks.every((b) => typeof b?.id === 'string' && typeof b?.text === 'string' && b.text.length <= 20000)) {
        throw new ApiFail(400, 'invalid', 'Up to 40 blocks of id and text are needed.');
      }
      const ignores = mine(store, user);
      return { blocks: blocks.map((b) => ({ id: b.id, hits: findings(b.text, ignores) })) };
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
  ['GET', '/lint/ignores', ({ store, user }) => ({ ignores: mine(store, user).map(({ id, kind, value }) => ({ id, kind, value })) })],
  [
    'POST',
    '/lint/ignores',
    ({ store, user, body }) => {
      if (!['word', 'rule'].includes(body.kind) || typeof body.value !== 'string' || !body.value.trim() || body.value.length > 500) {
        throw new ApiFail(400, 'invalid', 'A kind of word or rule and a value of 1 to 500 characters are needed.');
      }
      let entry = mine(store, user).find((i) => i.kind === body.kind && i.value === body.value);
      if (!entry) {
        entry = { id: `ign-${store.ignores.length + 1}-${Date.now().toString(36)}`, userId: user.id, kind: body.kind, value: body.value };
        store.ignores.push(entry);
      }
      return { ignore: { id: entry.id, kind: entry.kind, value: entry.value } };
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
