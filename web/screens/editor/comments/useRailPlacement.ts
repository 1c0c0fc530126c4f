import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { buildCards, collectAnchors, placeAnchors, placeCards, sameAnchors } from './layout';
import type { CommentComposerTarget, CommentThread, PlacedAnchor } from './layout';

function topOf(editor: Editor, pos: number): number | null {
  try {
    return editor.view.coordsAtPos(pos).top;
  } catch {
    return null;
  }
}

/**
 * Where each card of the rail goes: its passage's line in the text, measured
 * once a frame, and the drawn heights of the cards above it.
 */
export function useRailPlacement({
  editor,
  scroller,
  pending,
  threads,
}: {
  editor: Editor | null;
  scroller: HTMLElement | null;
  pending: CommentComposerTarget | null;
  threads: CommentThread[];
}) {
  const [anchors, setAnchors] = useState<PlacedAnchor[]>([]);
  const [composerOffset, setComposerOffset] = useState<number | null>(null);
  const [heights, setHeights] = useState<Record<string, number>>({});

  // Only threads and the composer have cards to place: with neither, nothing is measured.
  const measureAnchors = useCallback(() => {
    if (!editor || editor.isDestroyed || !scroller || (!threads.length && !pending)) {
      setAnchors((old) => (old.length ? [] : old));
      setComposerOffset(null);
      return;
    }
    const reference = scroller.getBoundingClientRect().top - scroller.scrollTop;
    const next = placeAnchors(collectAnchors(editor.state.doc), (pos) => topOf(editor, pos), reference);
    setAnchors((old) => (sameAnchors(old, next) ? old : next));
    const top = pending ? topOf(editor, pending.from) : null;
    setComposerOffset(top === null ? null : top - reference);
  }, [editor, scroller, pending, threads]);

  // before the paint, so a composer just opened is drawn at its line in the frame that shows it
  useLayoutEffect(() => {
    measureAnchors();
    if (!editor) return;
    // once a frame, when the layout is drawn anyway, not inside each key's transaction
    let frame = 0;
    const later = () => {
      if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          measureAnchors();
        });
      }
    };
    editor.on('transaction', later);
    window.addEventListener('resize', later);
    scroller?.addEventListener('scroll', later);
    return () => {
      cancelAnimationFrame(frame);
      editor.off('transaction', later);
      window.removeEventListener('resize', later);
      scroller?.removeEventListener('scroll', later);
    };
  }, [editor, scroller, measureAnchors]);

  const cards = useMemo(() => buildCards(composerOffset, anchors, threads), [composerOffset, anchors, threads]);
  const tops = useMemo(() => placeCards(cards, heights), [cards, heights]);
  const anchorOf = useMemo(() => new Map(anchors.map((a) => [a.threadId, a])), [anchors]);

  // Heights come from the drawn cards, and follow them as they grow or shrink.
  const cardEls = useRef(new Map<string, HTMLElement>());
  const keys = cards.map((c) => c.key).join('\n');
  const measure = useCallback(() => {
    setHeights((old) => {
      const next: Record<string, number> = {};
      let changed = Object.keys(old).length !== cardEls.current.size;
      for (const [key, el] of cardEls.current) {
        const h = el.getBoundingClientRect().height;
        const known = old[key];
        if (known === undefined || Math.abs(known - h) > 0.5) {
          next[key] = h;
          changed = true;
        } else {
          next[key] = known;
        }
      }
      return changed ? next : old;
    });
  }, []);
  useLayoutEffect(() => {
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    cardEls.current.forEach((el) => observer.observe(el));
    return () => observer.disconnect();
  }, [keys, measure]);

  const bottom = cards.length ? tops[tops.length - 1] + (heights[cards[cards.length - 1].key] ?? 96) : 0;

  return { cards, tops, anchorOf, composerOffset, cardEls, bottom };
}
