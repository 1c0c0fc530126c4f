import type { Node as PMNode } from '@tiptap/pm/model';
import type { Mapping } from '@tiptap/pm/transform';
import { lintHitSchema } from '@/contract/lint';
import type { LintFinding } from '@/contract/lint';

export interface BlockText {
  text: string;
  // document position where the block's content starts
  start: number;
  end: number;
}

// A finding placed in the document; `checked` is the text it covered when it was placed.
export interface LintHit extends LintFinding {
  from: number;
  to: number;
  checked: string;
}

export interface DocRange {
  from: number;
  to: number;
}

// Every text block's text (a leaf such as a hard break reads as one space),
// so that an offset into the text is an offset from the content's start;
// with a range, only the blocks that reach into it.
export function blockTexts(doc: PMNode, range?: DocRange | null): BlockText[] {
  const out: BlockText[] = [];
  const visit = (node: PMNode, pos: number) => {
    if (!node.isTextblock) return true;
    const text = node.textBetween(0, node.content.size, '', ' ');
    if (text.trim()) out.push({ text, start: pos + 1, end: pos + 1 + node.content.size });
    return false;
  };
  if (range) doc.nodesBetween(Math.max(0, range.from), Math.min(doc.content.size, range.to), visit);
  else doc.descendants(visit);
  return out;
}

export function placeHits(blocks: BlockText[], cache: Map<string, LintFinding[]>): LintHit[] {
  const hits: LintHit[] = [];
  for (const b of blocks) {
    const found = cache.get(b.text);
    if (!found) continue;
    const len = b.text.length;
    for (const h of found) {
      const s = Math.min(h.start, len);
      const e = Math.min(h.end, len);
      if (e <= s) continue;
      hits.push({ ...h, from: b.start + s, to: b.start + e, checked: b.text.slice(s, e) });
    }
  }
  return hits;
}

// Text typed at either edge of a hit stays outside it.
export function mapHits(hits: LintHit[], mapping: Mapping): LintHit[] {
  const out: LintHit[] = [];
  for (const h of hits) {
    const from = mapping.map(h.from, 1);
    const to = mapping.map(h.to, -1);
    if (to > from) out.push(from === h.from && to === h.to ? h : { ...h, from, to });
  }
  return out;
}

export function hitAt(hits: LintHit[], pos: number): LintHit | null {
  return hits.find((h) => h.from <= pos && pos <= h.to) ?? null;
}

// The findings of one answered block, each read on its own: a malformed one is dropped.
export function readFindings(value: unknown): LintFinding[] {
  if (!Array.isArray(value)) return [];
  const out: LintFinding[] = [];
  for (const item of value.slice(0, 500)) {
    const parsed = lintHitSchema.safeParse(item);
    if (parsed.success) out.push(parsed.data);
  }
  return out;
}
