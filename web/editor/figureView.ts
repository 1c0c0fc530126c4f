import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { NodeView, ViewMutationRecord } from '@tiptap/pm/view';
import { NodeSelection } from '@tiptap/pm/state';
import { caretPastBlock, image } from './image';
import { loadImageData } from './imageCache';
import { imageSizeLimits, minImageSide, safeAlign, safeSide } from './imageSize';

type Corner = 'nw' | 'ne' | 'sw' | 'se';
const corners: Corner[] = ['nw', 'ne', 'sw', 'se'];

// Every run of white space one space, trimmed.
export function normaliseCaption(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

// The live editor's drawing of an image: the picture in a frame with four
// resize handles, and an editable caption below it.
export class FigureView implements NodeView {
  readonly dom: HTMLElement;
  private readonly frame: HTMLDivElement;
  private readonly img: HTMLImageElement;
  private readonly caption: HTMLElement;
  private readonly handles: HTMLSpanElement[] = [];
  private node: PMNode;
  private loadingId: string | null = null;
  private endResize: (() => void) | null = null;

  constructor(
    node: PMNode,
    private readonly editor: Editor,
    private readonly getPos: () => number | undefined,
    private readonly docId: string,
  ) {
    this.node = node;
    this.dom = document.createElement('figure');
    this.dom.className = 'np-figure';
    this.frame = document.createElement('div');
    this.frame.className = 'np-figure-frame';
    this.img = document.createElement('img');
    this.img.className = 'np-image';
    this.img.draggable = false;
    this.frame.append(this.img);
    for (const corner of corners) {
      const handle = document.createElement('span');
      handle.className = `np-figure-handle np-figure-handle-${corner}`;
      handle.addEventListener('pointerdown', (e) => this.startResize(e, corner));
      this.handles.push(handle);
      this.frame.append(handle);
    }
    this.caption = document.createElement('figcaption');
    this.caption.className = 'np-figcaption';
    this.caption.setAttribute('data-placeholder', 'Add a caption');
    this.caption.spellcheck = false;
    this.wireCaption();
    this.dom.append(this.frame, this.caption);
    // Editing is usually granted after the figures are drawn: they follow it.
    this.syncEditable();
    editor.on('update', this.syncEditable);
    this.caption.textContent = this.captionOf(node);
    this.applyText(node);
    this.applyWidth(node);
    this.applyAlign(node);
    this.load(node);
  }

  private readonly syncEditable = () => {
    const editable = this.editor.isEditable;
    for (const handle of this.handles) handle.hidden = !editable;
    if (editable) this.caption.contentEditable = 'true';
    else {
      this.caption.removeAttribute('contenteditable');
      if (document.activeElement === this.caption) this.caption.blur();
    }
  };

  private captionOf(node: PMNode): string {
    return typeof node.attrs.caption === 'string' ? node.attrs.caption : '';
  }

  private applyText(node: PMNode) {
    this.img.alt = typeof node.attrs.alt === 'string' ? node.attrs.alt : '';
    const caption = this.captionOf(node);
    if (caption) this.img.title = caption;
    else this.img.removeAttribute('title');
  }

  private applyWidth(node: PMNode) {
    const width = safeSide(node.attrs.width);
    const height = safeSide(node.attrs.height);
    this.dom.style.width = width === null ? '' : `${width}px`;
    this.img.style.width = width === null ? '' : `${width}px`;
    this.img.style.height = height === null ? '' : `${height}px`;
    this.img.style.objectFit = height === null ? '' : 'fill';
  }

  private applyAlign(node: PMNode) {
    this.dom.setAttribute('data-align', safeAlign(node.attrs.align));
  }

  private load(node: PMNode) {
    const id = typeof node.attrs.imageId === 'string' ? node.attrs.imageId : '';
    this.loadingId = id;
    this.img.removeAttribute('src');
    this.img.removeAttribute('data-failed');
    if (!id) {
      this.img.setAttribute('data-failed', 'true');
      return;
    }
    this.img.setAttribute('data-loading', 'true');
    void loadImageData(this.docId, id).then((url) => {
      if (this.loadingId !== id) return;
      this.img.removeAttribute('data-loading');
      if (url) this.img.src = url;
      else this.img.setAttribute('data-failed', 'true');
    });
  }

  // ---- caption

  private wireCaption() {
    const c = this.caption;
    const keep = (e: Event) => e.stopPropagation();
    c.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        this.leaveCaption();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        c.textContent = this.captionOf(this.node);
        this.leaveCaption();
      } else if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'a') {
        // the browser would select the whole document around the caption
        e.preventDefault();
        const range = document.createRange();
        range.selectNodeContents(c);
        const sel = window.getSelection();
        sel?.removeAllRanges();
        sel?.addRange(range);
      }
    });
    for (const type of ['keyup', 'keypress', 'beforeinput', 'input', 'compositionstart', 'compositionupdate', 'compositionend']) {
      c.addEventListener(type, keep);
    }
    // The document's paste rule holds in the caption too.
    for (const type of ['paste', 'drop']) {
      c.addEventListener(type, (e) => {
        e.preventDefault();
        e.stopPropagation();
      });
    }
    c.addEventListener('blur', () => this.commitCaption());
  }

  // Ends the caption's editing and gives the focus back to the text at the editor's caret
  // (just after the picture when the picture itself was selected), so the next key is typed.
  private leaveCaption() {
    this.commitCaption();
    this.caption.blur();
    const editor = this.editor;
    if (editor.isDestroyed || !editor.isEditable) return;
    const pos = this.getPos();
    const sel = editor.state.selection;
    if (sel instanceof NodeSelection && typeof pos === 'number' && sel.from === pos) {
      editor.view.dispatch(caretPastBlock(editor.state.tr).setMeta('provenanceSource', 'toolbar'));
    }
    // the view's own focus also puts the page's caret back where the editor's is, out of the caption
    editor.view.focus();
  }

  private commitCaption() {
    const text = normaliseCaption(this.caption.textContent ?? '');
    if (this.caption.textContent !== text) this.caption.textContent = text;
    if (text === this.captionOf(this.node) || !this.editor.isEditable) return;
    const pos = this.getPos();
    if (typeof pos !== 'number' || this.editor.isDestroyed) return;
    this.editor
      .chain()
      .setMeta('provenanceSource', 'toolbar')
      .command(({ tr }) => {
        tr.setNodeAttribute(pos, 'caption', text);
        return true;
      })
      .run();
  }

  // ---- resizing

  private startResize(e: PointerEvent, corner: Corner) {
    if (e.button !== 0 || !this.editor.isEditable) return;
    e.preventDefault();
    e.stopPropagation();
    this.endResize?.();
    const rect = this.img.getBoundingClientRect();
    const startWidth = Math.round(rect.width);
    const anchor = corner === 'ne' || corner === 'se' ? rect.left : rect.right;
    const aspect = rect.height > 0 ? rect.width / rect.height : 1;
    const limits = imageSizeLimits(this.dom);
    const largest = Math.max(minImageSide, Math.round(Math.min(limits.width, limits.height * aspect)));
    const handle = e.target as Element;
    handle.setPointerCapture?.(e.pointerId);
    this.dom.classList.add('is-resizing');
    const onMove = (m: PointerEvent) => {
      const width = Math.round(Math.min(Math.max(Math.abs(m.clientX - anchor), minImageSide), largest));
      this.dom.style.width = `${width}px`;
      this.img.style.width = `${width}px`;
      this.img.style.height = '';
      this.img.style.objectFit = '';
      this.frame.setAttribute('data-size', `${width} px`);
    };
    const finish = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', finish);
      window.removeEventListener('pointercancel', finish);
      this.endResize = null;
      this.dom.classList.remove('is-resizing');
      this.frame.removeAttribute('data-size');
      const drawn = Math.round(this.img.getBoundingClientRect().width);
      const pos = this.getPos();
      if (drawn === startWidth || drawn === this.node.attrs.width || typeof pos !== 'number' || this.editor.isDestroyed) {
        this.applyWidth(this.node);
        return;
      }
      this.editor
        .chain()
        .setMeta('provenanceSource', 'toolbar')
        .command(({ tr }) => {
          tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, width: drawn, height: null });
          return true;
        })
        .run();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', finish);
    window.addEventListener('pointercancel', finish);
    this.endResize = finish;
  }

  // ---- the node-view questions

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    const old = this.node;
    this.node = node;
    if (node.attrs.imageId !== old.attrs.imageId) this.load(node);
    if (node.attrs.width !== old.attrs.width || node.attrs.height !== old.attrs.height) this.applyWidth(node);
    if (node.attrs.align !== old.attrs.align) this.applyAlign(node);
    const caption = this.captionOf(node);
    if (this.caption.textContent !== caption && document.activeElement !== this.caption) this.caption.textContent = caption;
    this.applyText(node);
    return true;
  }

  stopEvent(event: Event): boolean {
    const target = event.target;
    if (!(target instanceof Node)) return false;
    if (this.caption.contains(target)) return true;
    return target instanceof Element && target.classList.contains('np-figure-handle');
  }

  ignoreMutation(_mutation: ViewMutationRecord): boolean {
    return true;
  }

  destroy() {
    this.editor.off('update', this.syncEditable);
    this.loadingId = null;
    this.endResize?.();
  }
}

// The image node as the live editor draws it.
export function figureImage(docId: string) {
  return image.extend({
    addNodeView() {
      return ({ node, editor, getPos }) => new FigureView(node, editor, getPos as () => number | undefined, docId);
    },
  });
}
