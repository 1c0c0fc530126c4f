// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
import { watchPositions } from '@/editor/positions';
import {
  buildCards, collectAnchors, cutQuote, initials, moreLabel, placeAnchors, placeCards, readThreads, relativeTime, typedSince,
} from './layout';
import type { CommentThread } from './layout';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));
const makeEditor = (html: string) => {
  const e = new Editor({ element: document.createElement('div'), extensions: documentExtensions, content: html });
  editors.push(e);
  return e;
};

const thread = (threadId: string, status = 'open', comments = 1): CommentThread => ({
  threadId,
  status,
  comments: Array.from({ length: comments }, (_, i) => ({ id: `${threadId}-${i}`, authorName: 'A', createdAt: '', editedAt: '', body: 'b', mine: false })),
});
const anchor = (threadId: string, offset: number, from = offset) => ({ threadId, from, to: from + 1, offset });

describe('the rail layout', () => {
  it('stacks cards at one line 10 px apart, measured or assumed', () => {
    const cards = buildCards(null, [anchor('a', 100), anchor('b', 100, 101)], [thread('a'), thread('b')]);
    expect(cards.map((c) => c.key)).toEqual(['a', 'b']);
    expect(placeCards(cards, { a: 50 })).toEqual([100, 160]);
    expect(placeCards(cards, {})).toEqual([100, 206]);
  });

  it('puts threads without text below the anchored ones, 1 px apart before the push', () => {
    const threads = [thread('gone1'), thread('a'), thread('gone2'), thread('done', 'resolved')];
    const cards = buildCards(40, [anchor('a', 300), anchor('done', 20)], threads);
    expect(cards.map((c) => [c.key, c.wanted, c.anchored])).toEqual([
      ['composer', 40, true],
      ['a', 300, true],
      ['gone1', 500, false],
      ['gone2', 501, false],
    ]);
    expect(placeCards(cards, { composer: 120, a: 80, gone1: 90 })).toEqual([40, 300, 500, 600]);
  });

  it('shows no card for a resolved thread, nor for a thread the list does not hold', () => {
    expect(buildCards(null, [anchor('done', 10), anchor('stranger', 20)], [thread('done', 'resolved')])).toEqual([]);
    expect(buildCards(null, [], [])).toEqual([]);
  });

  it('orders anchors by offset, then by position, and drops those off screen', () => {
    const ranges = new Map([
      ['late', { from: 30, to: 35 }],
      ['early', { from: 5, to: 9 }],
      ['same', { from: 2, to: 4 }],
      ['hidden', { from: 50, to: 60 }],
    ]);
    const tops: Record<number, number | null> = { 30: 400, 5: 120, 2: 120, 50: null };
    expect(placeAnchors(ranges, (p) => tops[p], 100).map((a) => [a.threadId, a.offset])).toEqual([
      ['same', 20],
      ['early', 20],
      ['late', 300],
    ]);
  });
});

describe('anchors in the document', () => {
  it('spans a thread from its first to its last mark and follows edits', () => {
    const e = makeEditor('<p>one <span data-thread-id="t">two</span> three <span data-thread-id="t">four</span></p><p><span data-thread-id="u">five</span></p>');
    expect(Object.fromEntries(collectAnchors(e.state.doc))).toEqual({ t: { from: 5, to: 19 }, u: { from: 21, to: 25 } });
    e.commands.insertContentAt(1, 'zero ');
    expect(collectAnchors(e.state.doc).get('t')).toEqual({ from: 10, to: 24 });
    e.commands.deleteRange({ from: 26, to: 30 });
    expect(collectAnchors(e.state.doc).has('u')).toBe(false);
  });

  it('maps positions taken before a request through the edits made meanwhile', () => {
    const e = makeEditor('<p>alpha beta gamma</p>');
    const watch = watchPositions(e);
    e.commands.insertContentAt(1, 'new ');
    expect([watch.map(7, 1), watch.map(11, -1)]).toEqual([11, 15]);
    e.commands.deleteRange({ from: 9, to: 17 });
    expect(watch.map(11, 1)).toBeNull();
    const before = watch.map(3, 1);
    watch.stop();
    e.commands.insertContentAt(1, 'x');
    expect(watch.map(3, 1)).toBe(before);
  });
});

describe('texts of the cards', () => {
  it('cuts a quote at 500 units without splitting a surrogate pair', () => {
    expect(cutQuote('a'.repeat(600))).toHaveLength(500);
    const split = 'a'.repeat(499) + '😀' + 'b';
    expect(cutQuote(split)).toBe('a'.repeat(499));
    expect(cutQuote('a'.repeat(498) + '😀' + 'b'.repeat(10))).toBe('a'.repeat(498) + '😀');
    expect(cutQuote('short')).toBe('short');
  });

  it.each([
    [0.4, 'just now'],
    [1, '1m ago'],
    [59.4, '59m ago'],
    [60, '1h ago'],
    [1439, '24h ago'],
  ])('%s minutes ago reads %s', (minutes, want) => {
    const now = Date.parse('2026-03-10T12:00:00Z');
    expect(relativeTime(new Date(now - minutes * 60000).toISOString(), now)).toBe(want);
  });

  it('shows an old comment as its date, and nothing for a time it cannot read', () => {
    const now = Date.parse('2026-03-10T12:00:00Z');
    expect(relativeTime('2026-03-01T12:00:00Z', now, 'en-GB')).toBe('01/03/2026');
    expect(relativeTime('yesterday', now)).toBe('');
  });

  it.each([
    ['Eddie Editor', 'EE'],
    ['  ada   lovelace byron ', 'AL'],
    ['Wren', 'W'],
    ['', ''],
  ])('initials of %j', (name, want) => expect(initials(name)).toBe(want));

  it.each([
    [1, null],
    [2, '1 more reply'],
    [3, '2 more replies'],
  ])('%s comments end with %s', (n, want) => expect(moreLabel(n)).toBe(want));
});

describe('the thread list answer', () => {
  it('keeps well-formed threads and comments only', () => {
    const threads = readThreads({
      threads: [
        { threadId: 't1', status: 'open', quote: 'q', comments: [{ id: 'c1', authorName: 'A', createdAt: 'x', body: '<b>hi</b>', mine: 'yes' }, null, { body: 'no id' }] },
        { status: 'open' },
        'junk',
        { threadId: 't2', status: 'orphaned', comments: 'none' },
      ],
    });
    expect(threads).toEqual([
      { threadId: 't1', status: 'open', quote: 'q', comments: [{ id: 'c1', authorName: 'A', createdAt: 'x', editedAt: '', body: '<b>hi</b>', mine: false }] },
      { threadId: 't2', status: 'orphaned', comments: [] },
    ]);
    expect(readThreads({})).toEqual([]);
    expect(readThreads(null)).toEqual([]);
  });
});

describe('what a text area holds beyond what was sent from it', () => {
  it.each([
    ['nothing typed since', 'Yes.', 'Yes.', ''],
    ['keys typed after it', 'Yes. And when?', 'Yes.', ' And when?'],
    ['the sent part changed meanwhile: all of it', 'Yes!', 'Yes.', 'Yes!'],
    ['emptied meanwhile', '', 'Yes.', ''],
  ])('%s', (_name, now, sent, left) => {
    expect(typedSince(now, sent)).toBe(left);
  });
});
