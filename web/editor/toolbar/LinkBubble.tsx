import { useCallback, useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { Check, Copy, ExternalLink, Link2Off, Pencil } from 'lucide-react';
import { openExternal, safeExternalUrl } from '@/services/links';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { linkRangeAt, removeLinkRange } from './commands';
import type { LinkRange } from './commands';
import { clampX, floatingStyle, isNear } from './floating';
import { keepEditorFocus } from '@/ui/toolbar-button';

export interface LinkBubbleProps {
  editor: Editor | null;
  editable: boolean;
  onEdit: (href: string, from: number, to: number) => void;
}

interface Shown extends LinkRange {
  x: number;
  y: number;
}

export const linkHideDelayMs = 260;
const edgeMargin = 160;

function shortAddress(href: string): string {
  return href.length > 42 ? `${href.slice(0, 42)}…` : href;
}

export function LinkBubble({ editor, editable, onEdit }: LinkBubbleProps) {
  const [shown, setShown] = useState<Shown | null>(null);
  const [copied, setCopied] = useState(false);
  const bubble = useRef<HTMLDivElement>(null);
  const hovered = useRef<HTMLAnchorElement | null>(null);
  const overBubble = useRef(false);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelHide = () => {
    if (hideTimer.current) clearTimeout(hideTimer.current);
    hideTimer.current = null;
  };

  const close = useCallback(() => {
    cancelHide();
    hovered.current = null;
    overBubble.current = false;
    setShown(null);
  }, []);

  const showForElement = useCallback(
    (a: HTMLAnchorElement) => {
      if (!editor || editor.isDestroyed) return;
      let pos: number;
      try {
        pos = editor.view.posAtDOM(a, 0);
      } catch {
        return;
      }
      const range = linkRangeAt(editor, pos);
      if (!range) return;
      const rect = a.getBoundingClientRect();
      setShown({ ...range, x: rect.left + rect.width / 2, y: rect.top });
    },
    [editor],
  );

  useEffect(() => {
    if (!editor) return;
    const dom = editor.view.dom;
    const linkOf = (target: EventTarget | null) => {
      const el = target instanceof Element ? target : null;
      if (!el || !dom.contains(el) || bubble.current?.contains(el)) return null;
      return el.closest('a');
    };
    const onOver = (e: PointerEvent) => {
      const a = linkOf(e.target);
      if (!a) return;
      hovered.current = a;
      cancelHide();
      showForElement(a);
    };
    const onClick = (e: MouseEvent) => {
      const a = linkOf(e.target);
      if (!a) return;
      // links in the document are never followed from the editor
      e.preventDefault();
      hovered.current = a;
      cancelHide();
      showForElement(a);
    };
    const onMove = (e: PointerEvent) => {
      overBubble.current = isNear(bubble.current?.getBoundingClientRect(), e.clientX, e.clientY, 12);
      if (!hovered.current) return;
      const overLink = hovered.current.isConnected && isNear(hovered.current.getBoundingClientRect(), e.clientX, e.clientY, 4);
      if (overLink || overBubble.current) {
        cancelHide();
        return;
      }
      hovered.current = null;
      cancelHide();
      hideTimer.current = setTimeout(() => {
        hideTimer.current = null;
        if (!hovered.current && !overBubble.current) setShown(null);
      }, linkHideDelayMs);
    };
    const onTransaction = () => {
      if (editor.isDestroyed) return;
      const { selection } = editor.state;
      if (!selection.empty) return;
      const range = linkRangeAt(editor, selection.from);
      if (range) {
        try {
          const at = editor.view.coordsAtPos(range.from);
          setShown({ ...range, x: at.left, y: at.top });
        } catch {
          // the view is not laid out (yet)
        }
        return;
      }
      if (!hovered.current && !overBubble.current) setShown(null);
    };
    const onScrollOrResize = () => {
      if (hovered.current?.isConnected) showForElement(hovered.current);
      else if (!overBubble.current) setShown(null);
    };
    window.addEventListener('pointerover', onOver);
    window.addEventListener('pointermove', onMove);
    dom.addEventListener('click', onClick, true);
    editor.on('transaction', onTransaction);
    window.addEventListener('scroll', onScrollOrResize, true);
    window.addEventListener('resize', onScrollOrResize);
    return () => {
      window.removeEventListener('pointerover', onOver);
      window.removeEventListener('pointermove', onMove);
      dom.removeEventListener('click', onClick, true);
      editor.off('transaction', onTransaction);
      window.removeEventListener('scroll', onScrollOrResize, true);
      window.removeEventListener('resize', onScrollOrResize);
      close();
    };
  }, [editor, showForElement, close]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1400);
    return () => clearTimeout(timer);
  }, [copied]);

  if (!editor || !shown) return null;
  const url = safeExternalUrl(shown.href);
  const below = shown.y <= 90;
  const place = { left: clampX(shown.x, edgeMargin), top: below ? shown.y + 34 : shown.y - 8, above: !below };

  return (
    <div
      ref={bubble}
      role="dialog"
      aria-label="Link"
      data-link-bubble
      onMouseDown={keepEditorFocus}
      style={floatingStyle(place)}
      className="z-40 flex max-w-[calc(100vw-2rem)] items-center gap-1 rounded-lg border bg-popover p-1 text-sm text-popover-foreground shadow-md"
    >
      <TooltipProvider delayDuration={400}>
        <Tooltip>
          <TooltipTrigger asChild>
            {url ? (
              <a
                href={url}
                target="_blank"
                rel="noreferrer noopener"
                onClick={(e) => {
                  e.preventDefault();
                  openExternal(url);
                }}
                className="max-w-[22rem] truncate px-2 text-primary underline underline-offset-2"
                data-link-address
              >
                {shortAddress(shown.href)}
              </a>
            ) : (
              // only web addresses leave the page; anything else is shown, not opened
              <span className="max-w-[22rem] truncate px-2 text-muted-foreground" data-link-address>
                {shortAddress(shown.href)}
              </span>
            )}
          </TooltipTrigger>
          <TooltipContent side={below ? 'bottom' : 'top'} className="max-w-md break-all">
            {shown.href}
          </TooltipContent>
        </Tooltip>
      </TooltipProvider>
      <span className="mx-0.5 h-5 w-px bg-border" aria-hidden />
      <Button variant="ghost" size="sm" className="h-7 px-2" disabled={!url} onClick={() => openExternal(url)}>
        <ExternalLink aria-hidden />
        Open in a browser
      </Button>
      <Button
        variant="ghost"
        size="sm"
        className="h-7 px-2"
        onClick={() => {
          navigator.clipboard
            ?.writeText(shown.href)
            .then(() => setCopied(true))
            .catch(() => {});
        }}
      >
        {copied ? <Check aria-hidden /> : <Copy aria-hidden />}
        Copy address
      </Button>
      {editable ? (
        <>
          <Button
            variant="ghost"
            size="sm"
            className="h-7 px-2"
            onClick={() => {
              onEdit(shown.href, shown.from, shown.to);
              close();
            }}
          >
            <Pencil aria-hidden />
            Change address
          </Button>
          <Button
            variant="ghost"
            size="sm"
            className={cn('h-7 px-2 text-destructive hover:text-destructive')}
            onClick={() => {
              removeLinkRange(editor, shown);
              close();
            }}
          >
            <Link2Off aria-hidden />
            Remove link
          </Button>
        </>
      ) : null}
    </div>
  );
}
