import type { Node as PMNode } from '@tiptap/pm/model';
import { textLimits } from '@/contract';

export interface CommentItem {
  id: string;
  authorName: string;
  createdAt: string;
  editedAt: string;
  body: string;
  mine: boolean;
}

export interface CommentThread {
  threadId: string;
  status: string;
  quote?: string;
  comments: CommentItem[];
}

export interface CommentComposerTarget {
  from: number;
  to: number;
  text: string;
}

export const cardGap = 10;
export const assumedCardHeight = 96;
export const unanchoredDrop = 200;
export const quoteLimit = textLimits.quote;
const listLimit = 2000;
const textLimit = 20000;

const str = (v: unknown, limit = textLimit) => (typeof v === 'string' ? v.slice(0, limit) : '');

// The list answer read defensively: only well-formed threads and comments, bounded.
export function readThreads(answer: unknown): CommentThread[] {
  const list = (answer as { threads?: unknown } | null)?.threads;
  if (!Array.isArray(list)) return [];
  const out: CommentThread[] = [];
  for (const raw of list.slice(0, listLimit)) {
    if (!raw || typeof raw !== 'object') continue;
    const t = raw as Record<string, unknown>;
    const threadId = str(t.threadId, 200);
    if (!threadId) continue;
    const comments = (Array.isArray(t.comments) ? t.comments.slice(0, listLimit) : [])
      .filter((c): c is Record<string, unknown> => !!c && typeof c === 'object')
      .map((c) => ({
        id: str(c.id, 200),
        authorName: str(c.authorName, 200),
        createdAt: str(c.createdAt, 100),
        editedAt: str(c.editedAt, 100),
        body: str(c.body),
        mine: c.mine === true,
      }))
      .filter((c) => c.id);
    out.push({ threadId, status: str(t.status, 40), ...(typeof t.quote === 'string' ? { quote: str(t.quote, 2000) } : {}), comments });
  }
  return out;
}

export interface AnchorRange {
  from: number;
  to: number;
}

interface BlockAnchor {
  id: string;
  from: number;
  to: number;
}

// Blocks are immutable and shared between states: each one's marks are read once,
// so a keystroke reads only the block it changed, however long the document.
const blockAnchors = new WeakMap<PMNode, BlockAnchor[]>();

function anchorsIn(block: PMNode): BlockAnchor[] {
  let found = blockAnchors.get(block);
  if (found) return found;
  found = [];
  const list = found;
  block.descendants((node, pos) => {
    if (!node.isText) return;
    for (const mark of node.marks) {
      if (mark.type.name !== 'comment') continue;
      const id = mark.attrs.threadId;
      if (typeof id !== 'string' || !id) continue;
      list.push({ id, from: pos, to: pos + node.nodeSize });
    }
  });
  blockAnchors.set(block, found);
  return found;
}

// Every thread's range in the document: from the first to the last text its marks cover.
export function collectAnchors(doc: PMNode): Map<string, AnchorRange> {
  const anchors = new Map<string, AnchorRange>();
  doc.forEach((block, offset) => {
    const start = offset + 1;
    for (const a of anchorsIn(block)) {
      const from = start + a.from;
      const to = start + a.to;
      const seen = anchors.get(a.id);
      anchors.set(a.id, seen ? { from: Math.min(seen.from, from), to: Math.max(seen.to, to) } : { from, to });
    }
  });
  return anchors;
}

export function sameAnchors(a: PlacedAnchor[], b: PlacedAnchor[]): boolean {
  return a.length === b.length && a.every((x, i) => x.threadId === b[i].threadId && x.from === b[i].from && x.to === b[i].to && x.offset === b[i].offset);
}

export interface PlacedAnchor extends AnchorRange {
  threadId: string;
  offset: number;
}

// Offsets against the scroller's content top; anchors without screen coordinates drop out.
export function placeAnchors(
  anchors: Map<string, AnchorRange>,
  topAt: (pos: number) => number | null,
  reference: number,
): PlacedAnchor[] {
  const out: PlacedAnchor[] = [];
  for (const [threadId, range] of anchors) {
    const top = topAt(range.from);
    if (top === null) continue;
    out.push({ threadId, ...range, offset: top - reference });
  }
  return out.sort((a, b) => a.offset - b.offset || a.from - b.from);
}

export interface CardSpec {
  key: string;
  thread: CommentThread | null;
  wanted: number;
  anchored: boolean;
}

export function buildCards(composerOffset: number | null, anchors: PlacedAnchor[], threads: CommentThread[]): CardSpec[] {
  const cards: CardSpec[] = [];
  if (composerOffset !== null) cards.push({ key: 'composer', thread: null, wanted: composerOffset, anchored: true });
  const byId = new Map(threads.map((t) => [t.threadId, t]));
  const anchoredIds = new Set(anchors.map((a) => a.threadId));
  for (const a of anchors) {
    const t = byId.get(a.threadId);
    if (t && t.status !== 'resolved') cards.push({ key: t.threadId, thread: t, wanted: a.offset, anchored: true });
  }
  const base = cards.length ? Math.max(...cards.map((c) => c.wanted)) : 0;
  threads
    .filter((t) => t.status !== 'resolved' && !anchoredIds.has(t.threadId))
    .forEach((t, i) => cards.push({ key: t.threadId, thread: t, wanted: base + unanchoredDrop + i, anchored: false }));
  // a stable sort: equal offsets keep the order above
  return cards.map((c, i) => ({ c, i })).sort((a, b) => a.c.wanted - b.c.wanted || a.i - b.i).map(({ c }) => c);
}

export function placeCards(cards: CardSpec[], heights: Record<string, number>): number[] {
  let bottom = -Infinity;
  return cards.map((card) => {
    const top = Math.max(card.wanted, bottom);
    bottom = top + (heights[card.key] ?? assumedCardHeight) + cardGap;
    return top;
  });
}

// The first 500 UTF-16 units, never ending on half of a surrogate pair.
// What a text area holds beyond the text sent from it: the keys typed while it was sent
// (all of it when the sent part itself was changed meanwhile).
export function typedSince(now: string, sent: string): string {
  return now.startsWith(sent) ? now.slice(sent.length) : now;
}

export function cutQuote(text: string): string {
  if (text.length <= quoteLimit) return text;
  const last = text.charCodeAt(quoteLimit - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? quoteLimit - 1 : quoteLimit);
}

export function relativeTime(createdAt: string, now: number, locale?: string): string {
  const at = Date.parse(createdAt);
  if (!Number.isFinite(at)) return '';
  const minutes = Math.round((now - at) / 60000);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes}m ago`;
  if (minutes < 1440) return `${Math.round(minutes / 60)}h ago`;
  return new Date(at).toLocaleDateString(locale);
}

export function initials(name: string): string {
  return name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => String.fromCodePoint(w.codePointAt(0)!))
    .join('')
    .toUpperCase();
}

export function moreLabel(comments: number): string | null {
  const more = comments - 1;
  if (more < 1) return null;
  return `${more} more ${more === 1 ? 'reply' : 'replies'}`;
}
