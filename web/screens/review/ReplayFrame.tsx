import { useEffect, useRef } from 'react';
import { DOMSerializer, type Node as PMNode } from '@tiptap/pm/model';
import { documentSchema } from '@/editor';
import { openExternal, safeExternalUrl } from '@/services/links';
import { cn } from '@/ui/cn';
import { loadStaticImages } from './images';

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

export interface ReplayFrameProps {
  doc: PMNode;
  docId?: string;
  shareToken?: string;
  className?: string;
}

export function ReplayFrame({ doc, docId, shareToken, className }: ReplayFrameProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const root = ref.current;
    if (!root) return;
    let gone = false;
    root.replaceChildren();
    if (doc.content.size > 0) {
      root.appendChild(serializer.serializeFragment(doc.content, { document }));
      neutraliseLinks(root);
      loadStaticImages(root, docId, shareToken, () => gone);
    }
    return () => {
      gone = true;
    };
  }, [doc, docId, shareToken]);
  return <div ref={ref} className={cn('ProseMirror np-replay', className)} aria-label="Document as it stood at this point" data-testid="replay-frame" onClick={openClickedLink} />;
}
