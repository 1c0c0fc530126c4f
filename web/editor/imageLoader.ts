import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { imageCache, loadSharedImageData } from './imageCache';
import { safeAlign, safeSide } from './imageSize';

export interface ImageLoaderOptions {
  docId: string | null;
  shareToken: string | null;
  applyLayout: boolean;
}

// A read-only view's picture, drawn once as a figure with its size, alignment and caption.
export function layoutStaticImage(img: HTMLImageElement): void {
  if (img.dataset.laidOut === 'true') return;
  img.dataset.laidOut = 'true';
  const width = safeSide(Number(img.getAttribute('width')));
  const height = safeSide(Number(img.getAttribute('height')));
  if (width !== null) img.style.width = `${width}px`;
  if (height !== null) {
    img.style.height = `${height}px`;
    img.style.objectFit = 'fill';
  }
  img.style.maxWidth = '100%';
  const figure = document.createElement('figure');
  figure.className = `np-static-figure np-static-${safeAlign(img.getAttribute('data-align'))}`;
  img.replaceWith(figure);
  figure.append(img);
  const caption = img.getAttribute('data-caption') ?? '';
  if (caption) {
    const text = document.createElement('figcaption');
    text.className = 'np-static-caption';
    text.textContent = caption;
    figure.append(text);
    img.title = caption;
  }
}

// One element at a time, in document order; the marks keep two passes from loading one picture twice.
export async function loadViewImages(root: Element, options: ImageLoaderOptions): Promise<void> {
  if (!options.docId && !options.shareToken) return;
  const images = Array.from(root.querySelectorAll<HTMLImageElement>('img[data-image-id]'));
  for (const img of images) {
    const id = img.getAttribute('data-image-id') ?? '';
    if (!id) continue;
    if (options.applyLayout) layoutStaticImage(img);
    if (img.getAttribute('src')) continue;
    const cached = imageCache.get(id);
    if (cached) {
      img.src = cached;
      continue;
    }
    if (img.getAttribute('data-loading') === 'true') continue;
    img.setAttribute('data-loading', 'true');
    const url = await loadSharedImageData(id, options.docId, options.shareToken);
    if (url) {
      img.removeAttribute('data-failed');
      img.src = url;
    } else {
      img.setAttribute('data-failed', 'true');
    }
    img.removeAttribute('data-loading');
  }
}

// Fills in the pictures of read-only views (the version preview, the public
// viewer). A plug-in view hears every redraw, also the one when the page
// mounts the editor, which draws fresh elements.
export const mirelImageLoader = Extension.create<ImageLoaderOptions>({
  name: 'mirelImageLoader',

  addOptions() {
    return { docId: null, shareToken: null, applyLayout: false };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    const pass = (view: EditorView) => void loadViewImages(view.dom, options);
    return [
      new Plugin({
        key: new PluginKey('mirelImageLoader'),
        view(view) {
          pass(view);
          return { update: pass };
        },
      }),
    ];
  },
});
