import { useEffect, useRef } from 'react';
import { DOMSerializer, type Node as PMNode } from '@tiptap/pm/model';
import { documentSchema } from '@/editor';
import { openExternal, safeExternalUrl } from '@/services/links';
import { cn } from '@/ui/cn';
import { loadViewImages } from '@/editor/imageLoader';

const serializer = DOMSerializer.fromSchema(documentSchema);

// Links of a stored document keep their address only as absolute http(s).
export function neutraliseLinks(root: ParentNode): void {
  root.querySelectorAll('a').forEach((a) => {
    const href = a.getAttribute('href');
    const safe = href !== null && /^https?:/i.test(href.trim()) ? safeExternalUrl(href) : undefined;
    a.removeAttribute('target');
    a.removeAttribute('rel');
    if (safe) {
      a.setAttribute('href', safe);
      a.setAttribute('target', '_blank');
      a.setAttribute('rel', 'noreferrer noopener');
    } else {
      a.removeAttribute('href');
    }
  });
}

// A click on a kept link opens it the page's own way (the shell's browser on the desktop).
export function openClickedLink(event: React.MouseEvent): void {
  const a = (event.target as Element | null)?.closest?.('a');
  if (!a) return;
  event.preventDefault();
  const href = a.getAttribute('href');
  if (href) openExternal(href);
}

// Scrolls the box, and nothing around it, just far enough to show the block.
function keepInView(block: Element, box: Element | null) {
  if (!box) return;
  const b = block.getBoundingClientRect();
  const view = box.getBoundingClientRect();
  if (b.top < view.top) box.scrollTop -= view.top - b.top;
  else if (b.bottom > view.bottom) box.scrollTop += Math.min(b.bottom - view.bottom, b.top - view.top);
}

export interface ReplayFrameProps {
  doc: PMNode;
  docId?: string;
  shareToken?: string;
  className?: string;
  // while playing: the block the step changed is kept in view
  follow?: boolean;
}

export function ReplayFrame({ doc, docId, shareToken, className, follow = false }: ReplayFrameProps) {
  const ref = useRef<HTMLDivElement>(null);
  // the drawn top-level blocks by node: steps share unchanged nodes, so only
  // the blocks an operation touched are drawn again
  const drawn = useRef<{ source: string; blocks: Map<PMNode, Node> }>({ source: '', blocks: new Map() });
  useEffect(() => {
    const root = ref.current;
    if (!root) return;
    const source = `${docId ?? ''}|${shareToken ?? ''}`;
    if (drawn.current.source !== source) {
      drawn.current = { source, blocks: new Map() };
      root.replaceChildren();
    }
    const previous = drawn.current.blocks;
    const blocks = new Map<PMNode, Node>();
    const children: Node[] = [];
    const changed: { first: Node | null } = { first: null };
    doc.forEach((child) => {
      let dom = blocks.has(child) ? undefined : previous.get(child);
      if (!dom) {
        const holder = document.createElement('div');
        holder.appendChild(serializer.serializeNode(child, { document }));
        neutraliseLinks(holder);
        void loadViewImages(holder, { docId: docId ?? null, shareToken: shareToken ?? null, applyLayout: true });
        dom = holder.firstChild!;
        changed.first ??= dom;
      }
      if (!blocks.has(child)) blocks.set(child, dom);
      children.push(dom);
    });
    drawn.current.blocks = blocks;
    // only the changed blocks enter or leave the page, so the rest keeps its layout
    const kept = new Set(children);
    children.forEach((dom, i) => {
      let at = root.childNodes[i];
      while (at && !kept.has(at)) {
        at.remove();
        at = root.childNodes[i];
      }
      if (at !== dom) root.insertBefore(dom, at ?? null);
    });
    while (root.childNodes.length > children.length) root.lastChild!.remove();
    if (follow && changed.first instanceof Element) keepInView(changed.first, root.closest('[data-replay-box]'));
  }, [doc, docId, shareToken, follow]);
  return <div ref={ref} className={cn('ProseMirror np-replay', className)} aria-label="Document as it stood at this point" data-testid="replay-frame" onClick={openClickedLink} />;
}
