import { isMarkActive } from '@tiptap/core';
import type { ChainedCommands, Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { toolbarChain } from '../blockStyle';
import type { BlockStyle } from '../blockStyle';

// One focused chain, recorded as a toolbar edit.
export function runToolbarCommand(editor: Editor, build: (chain: ChainedCommands) => ChainedCommands): boolean {
  return toolbarChain(editor)(build);
}

export function modifierLabel(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): string {
  return /mac/i.test(platform) ? '⌘' : 'Ctrl';
}

// The blocks around a caret, innermost first; null for a selection that spans text.
// A block question about a caret is answered from these: the editor's own answer
// walks the document from its start up to the caret, on every key.
function caretBlocks(editor: Editor): PMNode[] | null {
  const { selection } = editor.state;
  if (!selection.empty) return null;
  const $pos = selection.$from;
  const out: PMNode[] = [];
  for (let depth = $pos.depth; depth > 0; depth--) out.push($pos.node(depth));
  return out;
}

// Whether the selection is in a block of this type (and these attributes).
export function blockActive(editor: Editor, name: string, attrs: Record<string, unknown> = {}): boolean {
  const blocks = caretBlocks(editor);
  if (!blocks) return editor.isActive(name, attrs);
  return blocks.some((b) => b.type.name === name && Object.entries(attrs).every(([k, v]) => b.attrs[k] === v));
}

export function currentBlockStyle(editor: Editor): BlockStyle {
  for (let level = 1; level <= 6; level++) if (blockActive(editor, 'heading', { level })) return `h${level}` as BlockStyle;
  return 'p';
}

function alignmentActive(editor: Editor, align: string): boolean {
  const blocks = caretBlocks(editor);
  if (!blocks) return editor.isActive({ textAlign: align });
  return blocks.some((b) => b.attrs.textAlign === align) || isMarkActive(editor.state, null, { textAlign: align });
}

export const alignments = ['left', 'center', 'right', 'justify'] as const;
export type Alignment = (typeof alignments)[number];

export function currentAlignment(editor: Editor): Alignment | null {
  return alignments.find((a) => alignmentActive(editor, a)) ?? null;
}

export function indentSelection(editor: Editor): boolean {
  return editor.can().sinkListItem('listItem')
    ? runToolbarCommand(editor, (c) => c.sinkListItem('listItem'))
    : runToolbarCommand(editor, (c) => c.indentBlock());
}

export function outdentSelection(editor: Editor): boolean {
  return editor.can().liftListItem('listItem')
    ? runToolbarCommand(editor, (c) => c.liftListItem('listItem'))
    : runToolbarCommand(editor, (c) => c.outdentBlock());
}

export function clearFormatting(editor: Editor): boolean {
  return runToolbarCommand(editor, (c) => c.unsetAllMarks().unsetTextAlign());
}

// With nothing selected the whole link around the caret goes, not just the caret's spot.
export function removeLink(editor: Editor): boolean {
  const { empty, from } = editor.state.selection;
  if (!empty) return runToolbarCommand(editor, (c) => c.unsetLink());
  const range = linkRangeAt(editor, from) ?? (from > 0 ? linkRangeAt(editor, from - 1) : null);
  if (!range) return runToolbarCommand(editor, (c) => c.extendMarkRange('link').unsetLink());
  return runToolbarCommand(editor, (c) => c.setTextSelection({ from: range.from, to: range.to }).unsetLink().setTextSelection(from));
}

export interface LinkRange {
  href: string;
  from: number;
  to: number;
}

// The whole stretch of one link around a position: pieces with the same
// address that touch, whatever other marks they carry.
export function linkRangeAt(editor: Editor, pos: number): LinkRange | null {
  const { doc, schema } = editor.state;
  if (pos < 0 || pos > doc.content.size) return null;
  const linkType = schema.marks.link;
  const $pos = doc.resolve(pos);
  const marks = $pos.marks();
  const after = $pos.nodeAfter?.marks ?? [];
  const link = marks.find((m) => m.type === linkType) ?? after.find((m) => m.type === linkType);
  if (!link) return null;
  const href = String(link.attrs.href ?? '');
  const start = $pos.start();
  const pieces: Array<[number, number]> = [];
  $pos.parent.forEach((child, offset) => {
    if (child.isText && child.marks.some((m) => m.type === linkType && m.attrs.href === href)) {
      pieces.push([start + offset, start + offset + child.nodeSize]);
    }
  });
  // One pass in order would miss pieces before the one that first widens the
  // range (a link whose end is bold, pointed at in the bold part): widen until nothing changes.
  let from = pos;
  let to = pos;
  for (let changed = true; changed; ) {
    changed = false;
    for (const [a, b] of pieces) {
      if (b >= from && a <= to && (a < from || b > to)) {
        from = Math.min(from, a);
        to = Math.max(to, b);
        changed = true;
      }
    }
  }
  return { href, from, to };
}

export type LinkCheck = { url: string } | { error: string };

const schemePattern = /^[a-zA-Z][a-zA-Z0-9_+.-]*:/;

export function checkLinkAddress(input: string): LinkCheck | null {
  const text = input.trim();
  if (!text) return null;
  const candidate = schemePattern.test(text) ? text : `https://${text}`;
  let url: URL;
  try {
    url = new URL(candidate);
  } catch {
    return { error: 'That does not look like a web address.' };
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return { error: 'Only http and https links can be added.' };
  // Chromium and WebKit accept a space in the host and percent-encode it; no such host exists
  if (!url.hostname || /[\s%]/.test(url.hostname)) return { error: 'That does not look like a web address.' };
  return { url: url.href };
}

// Opened from the link bubble the dialog changes that link; from the toolbar it
// applies to the selection (or to what is typed next).
export function applyLink(editor: Editor, href: string, target: LinkRange | null): boolean {
  return runToolbarCommand(editor, (c) => {
    const chain = target ? c.setTextSelection({ from: target.from, to: target.to }) : c;
    return chain.setLink({ href });
  });
}

// The link bubble's remove: the whole link, then the caret at its end.
export function removeLinkRange(editor: Editor, range: LinkRange): boolean {
  return runToolbarCommand(editor, (c) =>
    c.setTextSelection({ from: range.from, to: range.to }).unsetLink().setTextSelection(range.to),
  );
}

export function parseFontSize(text: string): number | null {
  const t = text.trim();
  if (!/^(\d+(\.\d*)?|\.\d+)$/.test(t)) return null;
  const n = Number(t);
  return n >= 4 && n <= 400 ? n : null;
}

export function sizeWithoutUnit(size: string): string {
  return size.replace(/pt$/, '');
}
