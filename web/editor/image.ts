import { Node, mergeAttributes } from '@tiptap/core';
import { NodeSelection, TextSelection } from '@tiptap/pm/state';
import type { Transaction } from '@tiptap/pm/state';

export interface ImageAttributes {
  imageId?: string | null;
  alt?: string;
  caption?: string;
  align?: 'left' | 'center' | 'right';
  width?: number | null;
  height?: number | null;
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    image: {
      insertImage: (attributes: ImageAttributes) => ReturnType;
      setImageWidth: (width: number | null) => ReturnType;
      setImageSize: (width: number | null, height: number | null) => ReturnType;
      setImageCaption: (caption: string) => ReturnType;
      setImageAlign: (align: 'left' | 'center' | 'right') => ReturnType;
    };
  }
}

export const maxImageDimension = 4000;

// A picture (or other block) left selected by the change that placed it would be
// replaced by the writer's next key: the caret goes just after it instead, into the
// text block that follows or a new paragraph when none does.
export function caretPastBlock(tr: Transaction): Transaction {
  const sel = tr.selection;
  if (!(sel instanceof NodeSelection) || sel.node.isInline) return tr;
  const end = sel.to;
  const $end = tr.doc.resolve(end);
  if (!$end.nodeAfter?.isTextblock) {
    const paragraph = tr.doc.type.schema.nodes.paragraph;
    if (!paragraph || !$end.parent.canReplaceWith($end.index(), $end.index(), paragraph)) return tr;
    tr.insert(end, paragraph.create());
  }
  return tr.setSelection(TextSelection.create(tr.doc, end + 1));
}
const alignments = ['left', 'center', 'right'];

export function parseDimension(raw: string | null): number | null {
  if (raw === null) return null;
  const value = Number(raw);
  if (!Number.isFinite(value) || value <= 0) return null;
  return Math.min(value, maxImageDimension);
}

// Stored sizes are bounded like those read from HTML before they reach the DOM.
function renderedDimension(value: unknown): string | null {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? String(Math.min(n, maxImageDimension)) : null;
}

function captionFromFigure(element: HTMLElement): string {
  const caption = element.parentElement?.querySelector('figcaption');
  return caption?.textContent ?? '';
}

export const image = Node.create({
  name: 'image',
  group: 'block',
  atom: true,
  draggable: true,

  addAttributes() {
    return {
      imageId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-image-id'),
        renderHTML: (a) => (a.imageId ? { 'data-image-id': String(a.imageId) } : {}),
      },
      alt: {
        default: '',
        parseHTML: (el) => el.getAttribute('alt') ?? '',
        renderHTML: (a) => (a.alt ? { alt: String(a.alt) } : {}),
      },
      caption: {
        default: '',
        parseHTML: (el) => el.getAttribute('data-caption') ?? captionFromFigure(el),
        renderHTML: (a) => (a.caption ? { 'data-caption': String(a.caption), title: String(a.caption) } : {}),
      },
      align: {
        default: 'center',
        parseHTML: (el) => el.getAttribute('data-align') ?? 'center',
        renderHTML: (a) => ({ 'data-align': alignments.includes(a.align) ? a.align : 'center' }),
      },
      width: {
        default: null,
        parseHTML: (el) => parseDimension(el.getAttribute('width')),
        renderHTML: (a) => {
          const width = renderedDimension(a.width);
          return width ? { width } : {};
        },
      },
      height: {
        default: null,
        parseHTML: (el) => parseDimension(el.getAttribute('height')),
        renderHTML: (a) => {
          const height = renderedDimension(a.height);
          return height ? { height } : {};
        },
      },
    };
  },

  parseHTML() {
    return [{ tag: 'img[data-image-id]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['img', mergeAttributes({ class: 'np-image' }, HTMLAttributes)];
  },

  addCommands() {
    return {
      insertImage:
        (attributes) =>
        ({ commands, tr, dispatch }) => {
          if (!commands.insertContent({ type: this.name, attrs: attributes })) return false;
          if (dispatch) caretPastBlock(tr);
          return true;
        },
      setImageWidth:
        (width) =>
        ({ commands }) =>
          commands.updateAttributes(this.name, { width }),
      setImageSize:
        (width, height) =>
        ({ commands }) =>
          commands.updateAttributes(this.name, { width, height: height ?? null }),
      setImageCaption:
        (caption) =>
        ({ commands }) =>
          commands.updateAttributes(this.name, { caption }),
      setImageAlign:
        (align) =>
        ({ commands }) =>
          commands.updateAttributes(this.name, { align }),
    };
  },
});
