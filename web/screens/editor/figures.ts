import type { Node as PMNode } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';

const leafText = (node: PMNode) => (node.type.name === 'hardBreak' ? ' ' : '');

export function countWords(text: string): number {
  let n = 0;
  const runs = /\S+/g;
  while (runs.exec(text)) n++;
  return n;
}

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

// and each document is summed once, however many places show its count
const docCounts = new WeakMap<PMNode, number>();

export function wordCount(doc: PMNode): number {
  const known = docCounts.get(doc);
  if (known !== undefined) return known;
  let n = 0;
  doc.forEach((block) => {
    n += blockWords(block);
  });
  docCounts.set(doc, n);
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
