import { useCallback, useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { AlignCenter, AlignLeft, AlignRight, Copy, ImageUp, Lock, LockOpen } from 'lucide-react';
import {
  clampedSize, fieldAspect, heightFieldSize, imageSizeLimits, lockedSize, safeAlign, widthFieldSize,
} from '@/editor/imageSize';
import type { ImageAlign, SizeRequest } from '@/editor/imageSize';
import { ToolbarButton, ToolbarSeparator, ToolbarTip } from '@/ui/toolbar-button';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { TooltipProvider } from '@/ui/tooltip';

export interface ImageToolbarProps {
  editor: Editor | null;
  editable: boolean;
  onReplace: () => void;
  onCopy: (imageId: string) => void;
}

interface Shown {
  left: number;
  top: number;
  imageId: string;
  align: ImageAlign;
  drawnWidth: number;
  drawnHeight: number;
}

function selectedFigure(editor: Editor): { node: NodeSelection['node']; el: HTMLElement } | null {
  const sel = editor.state.selection;
  if (!(sel instanceof NodeSelection) || sel.node.type.name !== 'image' || sel.to - sel.from !== 1) return null;
  const el = editor.view.nodeDOM(sel.from);
  return el instanceof HTMLElement ? { node: sel.node, el } : null;
}

const alignButtons: Array<{ align: ImageAlign; label: string; icon: React.ReactNode }> = [
  { align: 'left', label: 'Align left', icon: <AlignLeft aria-hidden /> },
  { align: 'center', label: 'Centre', icon: <AlignCenter aria-hidden /> },
  { align: 'right', label: 'Align right', icon: <AlignRight aria-hidden /> },
];

// Keeps the node selection when the bar is pressed, but lets its fields take the caret.
const keepSelection = (e: React.MouseEvent) => {
  if (!(e.target instanceof HTMLInputElement)) e.preventDefault();
};

export function ImageToolbar({ editor, editable, onReplace, onCopy }: ImageToolbarProps) {
  const [shown, setShown] = useState<Shown | null>(null);
  const [locked, setLocked] = useState(true);
  const [widthText, setWidthText] = useState('');
  const [heightText, setHeightText] = useState('');
  // The field being typed in keeps what is typed until it is left, whatever transactions arrive.
  const typingIn = useRef<'width' | 'height' | null>(null);

  const refresh = useCallback(() => {
    if (!editor || editor.isDestroyed) return setShown(null);
    const figure = selectedFigure(editor);
    if (!figure) return setShown(null);
    const picture = figure.el.querySelector('img') ?? figure.el;
    const rect = picture.getBoundingClientRect();
    const next: Shown = {
      left: rect.left + rect.width / 2,
      top: Math.min(rect.bottom + 8, window.innerHeight - 60),
      imageId: typeof figure.node.attrs.imageId === 'string' ? figure.node.attrs.imageId : '',
      align: safeAlign(figure.node.attrs.align),
      drawnWidth: Math.round(rect.width),
      drawnHeight: Math.round(rect.height),
    };
    setShown(next);
    if (typingIn.current !== 'width') setWidthText(String(next.drawnWidth));
    if (typingIn.current !== 'height') setHeightText(String(next.drawnHeight));
  }, [editor]);

  useEffect(() => {
    refresh();
    if (!editor) return;
    editor.on('transaction', refresh);
    editor.on('selectionUpdate', refresh);
    window.addEventListener('resize', refresh);
    window.addEventListener('scroll', refresh, true);
    return () => {
      editor.off('transaction', refresh);
      editor.off('selectionUpdate', refresh);
      window.removeEventListener('resize', refresh);
      window.removeEventListener('scroll', refresh, true);
    };
  }, [editor, refresh]);

  if (!editor || !shown) return null;

  const run = (build: (c: ReturnType<Editor['chain']>) => ReturnType<Editor['chain']>) =>
    build(editor.chain().focus().setMeta('provenanceSource', 'toolbar')).run();
  const applySize = (request: SizeRequest | null) => {
    if (!request) return;
    const size = clampedSize(request, imageSizeLimits(editor.view.dom));
    run((c) => c.setImageSize(size.width, size.height));
  };
  const commitOnEnter = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      e.currentTarget.blur();
    }
  };
  const leave = (request: SizeRequest | null) => {
    typingIn.current = null;
    applySize(request);
    // a size that changed nothing still shows the drawn one again
    refresh();
  };
  const toggleLock = () => {
    const next = !locked;
    setLocked(next);
    if (next) applySize(lockedSize(widthText));
  };

  return (
    <TooltipProvider delayDuration={400}>
      <div
        role="toolbar"
        aria-label="Image"
        data-image-toolbar
        onMouseDown={keepSelection}
        style={{ position: 'fixed', left: shown.left, top: shown.top, transform: 'translate(-50%, 0)' }}
        className="z-40 flex items-center gap-0.5 rounded-lg border bg-popover p-1 text-popover-foreground shadow-md"
      >
        {editable ? (
          <>
            <ToolbarTip label="Choose a different image">
              <Button type="button" variant="ghost" size="sm" className="h-8 gap-1.5 px-2 text-xs" onClick={onReplace}>
                <ImageUp aria-hidden />
                Replace
              </Button>
            </ToolbarTip>
            <ToolbarSeparator />
          </>
        ) : null}
        <ToolbarTip label="Copy the image to the clipboard">
          <Button type="button" variant="ghost" size="sm" className="h-8 gap-1.5 px-2 text-xs" onClick={() => onCopy(shown.imageId)}>
            <Copy aria-hidden />
            Copy
          </Button>
        </ToolbarTip>
        {editable ? (
          <>
            <ToolbarSeparator />
            <ToolbarTip label="Width in pixels">
              <input
                aria-label="Width in pixels"
                inputMode="numeric"
                value={widthText}
                onChange={(e) => setWidthText(e.target.value)}
                onKeyDown={commitOnEnter}
                onFocus={() => (typingIn.current = 'width')}
                onBlur={() => leave(widthFieldSize(widthText, heightText, locked))}
                className="h-7 w-16 rounded border border-input bg-background px-1.5 text-center text-xs tabular-nums focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
              />
            </ToolbarTip>
            <ToolbarButton
              label={locked ? 'Proportions locked - the other side follows' : 'Proportions unlocked - width and height are independent'}
              aria-label="Lock proportions"
              active={locked}
              onClick={toggleLock}
            >
              {locked ? <Lock aria-hidden /> : <LockOpen aria-hidden />}
            </ToolbarButton>
            <ToolbarTip label={locked ? 'Height follows the width while proportions are locked' : 'Height in pixels'}>
              {/* a disabled field takes no pointer events, so the tip hangs on its wrapper */}
              <span className="inline-flex">
                <input
                  aria-label="Height in pixels"
                  inputMode="numeric"
                  disabled={locked}
                  value={heightText}
                  onChange={(e) => setHeightText(e.target.value)}
                  onKeyDown={commitOnEnter}
                  onFocus={() => (typingIn.current = 'height')}
                  onBlur={() => leave(heightFieldSize(widthText, heightText, locked, fieldAspect(widthText, heightText)))}
                  className={cn(
                    'h-7 w-16 rounded border border-input bg-background px-1.5 text-center text-xs tabular-nums focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring',
                    locked && 'pointer-events-none opacity-50',
                  )}
                />
              </span>
            </ToolbarTip>
            <ToolbarSeparator />
            {alignButtons.map((b) => (
              <ToolbarButton
                key={b.align}
                label={b.label}
                active={shown.align === b.align}
                onClick={() => run((c) => c.setImageAlign(b.align))}
              >
                {b.icon}
              </ToolbarButton>
            ))}
          </>
        ) : (
          <span className="px-2 text-xs text-muted-foreground">Read only</span>
        )}
      </div>
    </TooltipProvider>
  );
}
