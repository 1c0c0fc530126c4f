// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor, Extension } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
import { lintKey, lintPlugin, hitRangeIfUnchanged, resetLintCheckers } from './index';
import type { LintHit } from './index';
import { trimCache } from './checker';
import type { CheckAnswer } from './checker';

vi.mock('@/services/log', () => ({ webLog: vi.fn() }));

type Sent = Array<{ id: string; text: string }>;
// A stand-in checker: every "wrod" is a spelling hit; "pastend" answers offsets beyond the text.
function answer(blocks: Sent): CheckAnswer {
  return {
    blocks: blocks.map((b) => {
      const hits = [];
      for (const m of b.text.matchAll(/wrod/g)) {
        hits.push({ id: 'MORFOLOGIK_RULE:wrod', start: m.index!, end: m.index! + 4, kind: 'spelling', message: 'Possible spelling mistake', suggestions: ['word'], text: 'wrod' });
      }
      if (b.text === 'pastend') {
        hits.push({ id: 'a', start: 4, end: 20, kind: 'style', message: 'cut', suggestions: [], text: 'end' });
        hits.push({ id: 'b', start: 9, end: 12, kind: 'style', message: 'gone', suggestions: [], text: '' });
      }
      return { id: b.id, hits };
    }),
  };
}

let sent: Sent[];
let send: (docId: string, blocks: Sent) => Promise<CheckAnswer>;
const editors: Editor[] = [];

function makeEditor(texts: string[]): Editor {
  const content: JSONContent = { type: 'doc', content: texts.map((t) => ({ type: 'paragraph', content: t ? [{ type: 'text', text: t }] : [] })) };
  const lint = Extension.create({ name: 'lintUnderTest', addProseMirrorPlugins: () => [lintPlugin('doc-1', (id, b) => send(id, b))] });
  const editor = new Editor({ element: document.createElement('div'), extensions: [...documentExtensions, lint], content });
  editors.push(editor);
  return editor;
}
const hits = (e: Editor): LintHit[] => lintKey.getState(e.state)!.hits;
const spans = (e: Editor) => hits(e).map((h) => e.state.doc.textBetween(h.from, h.to));
const settle = () => vi.advanceTimersByTimeAsync(700);

beforeEach(() => {
  vi.useFakeTimers();
  sent = [];
  send = async (_id, blocks) => {
    sent.push(blocks);
    return answer(blocks);
  };
});
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  vi.useRealTimers();
});

describe('placing and moving underlines', () => {
  it('sends a repeated text once, underlines both copies, cuts hits at the block end', async () => {
    const e = makeEditor(['a wrod here', 'a wrod here', 'pastend', '   ', '']);
    await settle();
    expect(sent).toEqual([[{ id: '0', text: 'a wrod here' }, { id: '1', text: 'pastend' }]]);
    expect(spans(e)).toEqual(['wrod', 'wrod', 'end']);
    const dom = e.view.dom.querySelectorAll('.np-lint.np-lint-spelling');
    expect([...dom].map((d) => [d.textContent, d.getAttribute('title')])).toEqual([['wrod', 'Possible spelling mistake'], ['wrod', 'Possible spelling mistake']]);
  });

  // positions in "a wrod here": the word runs from 3 to 7
  it.each([
    ['typing at its start', (e: Editor) => e.commands.insertContentAt(3, 'x'), 'wrod'],
    ['typing at its end', (e: Editor) => e.commands.insertContentAt(7, 'x'), 'wrod'],
    ['typing inside it', (e: Editor) => e.commands.insertContentAt(5, 'x'), 'wrxod'],
    ['typing before the block', (e: Editor) => e.commands.insertContentAt(1, 'more '), 'wrod'],
  ])('%s maps the underline', async (_name, edit, expected) => {
    const e = makeEditor(['a wrod here']);
    await settle();
    edit(e);
    expect(spans(e)).toEqual([expected]);
    expect(e.view.dom.querySelector('.np-lint')?.textContent).toBe(expected);
  });

  it('drops the underline of a deleted word, and an apply checks the text first', async () => {
    const e = makeEditor(['a wrod here']);
    await settle();
    const hit = hits(e)[0];
    expect(hitRangeIfUnchanged(e, hit)).toEqual({ from: 3, to: 7 });
    e.commands.insertContentAt({ from: 4, to: 5 }, 'o');
    expect(hitRangeIfUnchanged(e, hit)).toBeNull();
    e.commands.deleteRange({ from: 3, to: 7 });
    expect(hits(e)).toEqual([]);
  });
});

describe('runs', () => {
  it('sends new texts in slices of 40 and, after an edit, only the changed text', async () => {
    const texts = Array.from({ length: 85 }, (_, i) => `line ${i} wrod`);
    const e = makeEditor(texts);
    await settle();
    expect(sent.map((s) => s.length)).toEqual([40, 40, 5]);
    expect(sent[0].map((b) => b.id)).toEqual(Array.from({ length: 40 }, (_, i) => String(i)));
    expect(hits(e)).toHaveLength(85);
    sent = [];
    e.commands.insertContentAt(2, 'X');
    await settle();
    expect(sent).toEqual([[{ id: '0', text: 'lXine 0 wrod' }]]);
    expect(hits(e)).toHaveLength(85);
  });

  it('a change during a run gives exactly one more run after it', async () => {
    let release!: () => void;
    send = (_id, blocks) => {
      sent.push(blocks);
      return new Promise((r) => (release = () => r(answer(blocks))));
    };
    const e = makeEditor(['one wrod']);
    await settle();
    for (const t of ['a', 'b', 'c']) {
      e.commands.insertContentAt(1, t);
      await settle();
    }
    expect(sent).toHaveLength(1);
    release();
    await settle();
    expect(sent.map((s) => s.map((b) => b.text))).toEqual([['one wrod'], ['cbaone wrod']]);
    release();
    await settle();
    expect(sent).toHaveLength(2);
    expect(spans(e)).toEqual(['wrod']);
  });

  it('"not_configured" switches the checker off until a reset; another reason ends only the run', async () => {
    let reason = 'not_configured';
    send = async (_id, blocks) => {
      sent.push(blocks);
      return reason ? { unavailable: reason } : answer(blocks);
    };
    const e = makeEditor(['a wrod']);
    await settle();
    e.commands.insertContentAt(1, 'x');
    await settle();
    expect(sent).toHaveLength(1);
    reason = 'busy';
    resetLintCheckers();
    await settle();
    e.commands.insertContentAt(1, 'y');
    await settle();
    expect(sent).toHaveLength(3);
    reason = '';
    resetLintCheckers();
    await settle();
    expect(spans(e)).toEqual(['wrod']);
  });

  it('a failed request keeps what was cached, and a destroyed editor sends nothing more', async () => {
    const e = makeEditor(['a wrod']);
    await settle();
    send = async () => {
      throw new Error('offline');
    };
    e.commands.insertContentAt({ from: 1, to: 1 }, 'new paragraph text');
    await settle();
    expect(spans(e)).toEqual(['wrod']);
    e.commands.insertContentAt(1, 'z');
    e.destroy();
    sent = [];
    await settle();
    expect(sent).toEqual([]);
  });
});

describe('the cache limit', () => {
  it.each([
    ['under the limit nothing goes', ['a', 'b'], 3, [], ['a', 'b']],
    ['the earliest go first', ['a', 'b', 'c', 'd'], 2, [], ['c', 'd']],
    ['texts in the document stay', ['a', 'b', 'c', 'd'], 2, ['a', 'b'], ['a', 'b']],
    ['all in the document: over the limit rather than lost', ['a', 'b', 'c'], 2, ['a', 'b', 'c'], ['a', 'b', 'c']],
  ])('%s', (_name, keys, limit, keep, left) => {
    const cache = new Map(keys.map((k) => [k, []]));
    trimCache(cache, limit, new Set(keep));
    expect([...cache.keys()]).toEqual(left);
  });

  it('the 401st stored text drops the earliest one that left the document, which is sent again', async () => {
    const e = makeEditor(Array.from({ length: 401 }, (_, i) => `text ${i}`));
    await settle();
    // the whole document stays cached while it is in the document
    sent = [];
    e.commands.insertContentAt(1, 'X');
    await settle();
    expect(sent.flat().map((b) => b.text)).toEqual(['Xtext 0']);
    // "text 0" left the document and is the earliest: it was dropped
    sent = [];
    e.commands.deleteRange({ from: 1, to: 2 });
    await settle();
    expect(sent.flat().map((b) => b.text)).toEqual(['text 0']);
    // a document of 401 paragraphs is slow to build in jsdom on a busy machine
  }, 30000);
});
