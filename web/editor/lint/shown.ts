import type { EditorView } from '@tiptap/pm/view';
import type { DocRange } from './blocks';

// The part of the document that the window shows, widened by `margin` window
// heights above and below; null while the editor is not laid out (then every
// block counts). Found by halving over the top-level blocks, so it reads a few
// boxes whatever the document's length.
export function shownRange(view: EditorView, margin: number): DocRange | null {
  if (typeof window === 'undefined' || !view.dom.isConnected) return null;
  const blocks = view.dom.children;
  const n = blocks.length;
  const height = window.innerHeight;
  if (n === 0 || !height) return null;
  const box = (i: number) => blocks[i].getBoundingClientRect();
  const first = box(0);
  const last = box(n - 1);
  if (last.bottom - first.top <= 0) return null;
  const top = -margin * height;
  const bottom = (1 + margin) * height;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (box(mid).bottom < top) lo = mid + 1;
    else hi = mid;
  }
  const start = lo;
  hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (box(mid).top > bottom) hi = mid - 1;
    else lo = mid;
  }
  try {
    return { from: view.posAtDOM(view.dom, start), to: view.posAtDOM(view.dom, lo + 1) };
  } catch {
    return null;
  }
}

export function covers(outer: DocRange | null, inner: DocRange | null): boolean {
  if (!outer) return true;
  if (!inner) return false;
  return outer.from <= inner.from && inner.to <= outer.to;
}
