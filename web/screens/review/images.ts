// Pictures of read-only views (replay frames, the public viewer). A small
// loader of this screen's own until the images feature offers the shared one;
// the views reach pictures only through these functions.
import { image } from '@/editor';
import { maxImageDimension } from '@/editor/image';
import { apiPath, apiRequest } from '@/services/api';

const pictureTypes = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp']);
const cache = new Map<string, Promise<string | undefined>>();

export function loadSharedImageData(imageId: string, docId?: string, shareToken?: string): Promise<string | undefined> {
  const path = shareToken
    ? apiPath`/public/shares/${shareToken}/images/${imageId}`
    : docId
      ? apiPath`/docs/${docId}/images/${imageId}`
      : undefined;
  if (!path) return Promise.resolve(undefined);
  const key = `${shareToken ?? ''}|${docId ?? ''}|${imageId}`;
  let load = cache.get(key);
  if (!load) {
    load = apiRequest<{ mime?: unknown; data?: unknown }>(path).then(
      (a) =>
        typeof a?.mime === 'string' && pictureTypes.has(a.mime) && typeof a.data === 'string' && /^[A-Za-z0-9+/]*={0,2}$/.test(a.data)
          ? `data:${a.mime};base64,${a.data}`
          : undefined,
      () => undefined,
    );
    // a failed picture is asked for again on the next pass
    void load.then((url) => url === undefined && cache.delete(key));
    cache.set(key, load);
  }
  return load;
}

const alignClass: Record<string, string> = { left: 'np-static-left', right: 'np-static-right', center: 'np-static-center' };

// Lays a picture out outside an editor: its size, a figure by alignment, its caption.
export function layoutStaticImage(img: HTMLImageElement): void {
  if (img.dataset.laidOut === 'true') return;
  img.dataset.laidOut = 'true';
  const width = Number(img.getAttribute('width'));
  const height = Number(img.getAttribute('height'));
  if (width > 0) img.style.width = `${width}px`;
  if (height > 0) {
    img.style.height = `${height}px`;
    img.style.objectFit = 'fill';
  }
  img.style.maxWidth = '100%';
  const figure = img.ownerDocument.createElement('figure');
  figure.className = `np-static-figure ${alignClass[img.dataset.align ?? ''] ?? 'np-static-center'}`;
  img.replaceWith(figure);
  figure.appendChild(img);
  const caption = img.dataset.caption ?? '';
  if (caption) {
    const fc = img.ownerDocument.createElement('figcaption');
    fc.className = 'np-static-caption';
    fc.textContent = caption;
    figure.appendChild(fc);
    img.title = caption;
  }
}

// Loads every picture of a container, once each, unless `stale` says it changed.
export function loadStaticImages(root: HTMLElement, docId: string | undefined, shareToken: string | undefined, stale: () => boolean): void {
  root.querySelectorAll<HTMLImageElement>('img[data-image-id]').forEach((img) => {
    layoutStaticImage(img);
    const id = img.dataset.imageId;
    if (!id || img.getAttribute('src')) return;
    void loadSharedImageData(id, docId, shareToken).then((url) => {
      if (stale()) return;
      if (url) img.src = url;
      else img.dataset.failed = 'true';
    });
  });
}

// The image node of read-only editors: a laid-out figure whose picture comes
// through the share (or the document), drawn by a view of its own so that the
// editor leaves its DOM alone.
export function staticImageExtension(shareToken?: string, docId?: string) {
  return image.extend({
    addNodeView() {
      return ({ node }) => {
        let current = node;
        const img = document.createElement('img');
        img.className = 'np-image';
        const render = () => {
          const a = current.attrs;
          for (const name of ['width', 'height', 'data-caption', 'data-align', 'title', 'alt', 'src']) img.removeAttribute(name);
          delete img.dataset.laidOut;
          delete img.dataset.failed;
          img.style.cssText = '';
          if (a.alt) img.alt = String(a.alt);
          const w = Number(a.width);
          const h = Number(a.height);
          if (w > 0) img.setAttribute('width', String(Math.min(w, maxImageDimension)));
          if (h > 0) img.setAttribute('height', String(Math.min(h, maxImageDimension)));
          img.dataset.align = ['left', 'right', 'center'].includes(a.align) ? a.align : 'center';
          if (a.caption) img.dataset.caption = String(a.caption);
          const holder = document.createElement('div');
          holder.appendChild(img);
          layoutStaticImage(img);
          const figure = holder.firstElementChild as HTMLElement;
          const id = a.imageId ? String(a.imageId) : '';
          if (id) {
            img.dataset.imageId = id;
            const wanted = current;
            void loadSharedImageData(id, docId, shareToken).then((url) => {
              if (current !== wanted) return;
              if (url) img.src = url;
              else img.dataset.failed = 'true';
            });
          }
          return figure;
        };
        const dom = document.createElement('div');
        dom.appendChild(render());
        return {
          dom,
          update(next) {
            if (next.type !== current.type) return false;
            if (next.attrs === current.attrs || JSON.stringify(next.attrs) === JSON.stringify(current.attrs)) return true;
            current = next;
            dom.replaceChildren(render());
            return true;
          },
          ignoreMutation: () => true,
        };
      };
    },
  });
}
