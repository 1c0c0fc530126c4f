import type { Node as PMNode } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';
import { countWords } from '@/contract';

const leafText = (node: PMNode) => (node.type.name === 'hardBreak' ? ' ' : '');

// Blocks are immutable and shared between states, so a keystroke recounts
// only the block it changed, however long the document.
const blockCounts = new WeakMap<PMNode, number>();

function blockWords(block: PMNode): number {
  let n = blockCounts.get(block);
  if (n === undefined) {
    n = block.isLeaf ? countWords(leafText(block)) : countWords(block.textBetween(0, block.content.size, ' ', leafText));
    blockCounts.set(block, n);
  }
  return n;
}

// Each document is summed once, however many places show its count. A
// document made from the one counted last shares its unchanged blocks with it,
// so only the blocks between the shared start and the shared end are summed.
const docCounts = new WeakMap<PMNode, number>();
let last: { doc: PMNode; count: number } | null = null;

function sumBlocks(doc: PMNode, from: number, to: number): number {
  let n = 0;
  for (let i = from; i < to; i++) n += blockWords(doc.child(i));
  return n;
}

function countFrom(prev: { doc: PMNode; count: number } | null, doc: PMNode): number {
  if (!prev) return sumBlocks(doc, 0, doc.childCount);
  const a = prev.doc;
  let start = 0;
  const shortest = Math.min(a.childCount, doc.childCount);
  while (start < shortest && a.child(start) === doc.child(start)) start++;
  let endA = a.childCount;
  let endB = doc.childCount;
  while (endA > start && endB > start && a.child(endA - 1) === doc.child(endB - 1)) {
    endA--;
    endB--;
  }
  return prev.count - sumBlocks(a, start, endA) + sumBlocks(doc, start, endB);
}

export function wordCount(doc: PMNode): number {
  const known = docCounts.get(doc);
  if (known !== undefined) return known;
  const n = countFrom(last, doc);
  docCounts.set(doc, n);
  last = { doc, count: n };
  return n;
}

// The selected text with block boundaries as single spaces.
export function selectedText(state: EditorState): string {
  const { from, to, empty } = state.selection;
  return empty ? '' : state.doc.textBetween(from, to, ' ', leafText);
}

export interface SelectionFigures {
  words: number;
  chars: number;
}

export function selectionFigures(state: EditorState): SelectionFigures | null {
  const text = selectedText(state);
  if (!text.trim()) return null;
  return { words: countWords(text), chars: [...text].length };
}

export function sameFigures(a: SelectionFigures | null, b: SelectionFigures | null): boolean {
  return a === b || (!!a && !!b && a.words === b.words && a.chars === b.chars);
}

// One formatter for the page's life: toLocaleString builds a new one on every call.
let numbers: Intl.NumberFormat | null = null;
const formatNumber = (n: number) => (numbers ??= new Intl.NumberFormat()).format(n);

export function formatSelectionFigures({ words, chars }: SelectionFigures): string {
  return `${formatNumber(words)} ${words === 1 ? 'word' : 'words'}, ${formatNumber(chars)} ${chars === 1 ? 'character' : 'characters'} selected`;
}

export function formatWordCount(count: number, target: string | undefined): string {
  return `${formatNumber(count)}${target ? ` / ${target}` : ''} words`;
}
