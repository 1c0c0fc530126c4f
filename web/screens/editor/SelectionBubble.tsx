import { useCallback, useEffect, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { Check, Copy, MessageSquarePlus } from 'lucide-react';
import { captureSelectionForMove, writeSystemClipboard } from '@/editor/noPaste';
import { Button } from '@/ui/button';
import { keepEditorFocus } from '@/ui/toolbar-button';
import { clampX, floatingStyle } from '@/editor/toolbar/floating';
import type { FloatingPlace } from '@/editor/toolbar/floating';
import { selectedText } from './figures';

export interface SelectionBubbleProps {
  editor: Editor | null;
  docId: string;
  canComment: boolean;
  onComment: () => void;
  onClipboardFailed: () => void;
}

export function selectionBubblePlace(editor: Editor): FloatingPlace | null {
  const { state, view } = editor;
  if (state.selection.empty || !selectedText(state).trim()) return null;
  try {
    const start = view.coordsAtPos(state.selection.from);
    const end = view.coordsAtPos(state.selection.to);
    return { left: clampX((start.left + end.left) / 2, 90), top: Math.min(start.top, end.top) - 8, above: true };
  } catch {
    return null;
  }
}

export function SelectionBubble({ editor, docId, canComment, onComment, onClipboardFailed }: SelectionBubbleProps) {
  const [place, setPlace] = useState<FloatingPlace | null>(null);
  const [copied, setCopied] = useState(false);

  const update = useCallback(() => {
    if (!editor || editor.isDestroyed) return setPlace(null);
    const next = selectionBubblePlace(editor);
    setPlace((p) => (p && next && p.left === next.left && p.top === next.top ? p : next));
  }, [editor]);

  useEffect(() => {
    update();
    if (!editor) return;
    editor.on('transaction', update);
    editor.on('focus', update);
    editor.on('blur', update);
    window.addEventListener('scroll', update, true);
    window.addEventListener('resize', update);
    return () => {
      editor.off('transaction', update);
      editor.off('focus', update);
      editor.off('blur', update);
      window.removeEventListener('scroll', update, true);
      window.removeEventListener('resize', update);
    };
  }, [editor, update]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1400);
    return () => clearTimeout(timer);
  }, [copied]);

  if (!editor || !place) return null;

  const copy = async () => {
    const data = captureSelectionForMove(editor.view, docId);
    if (!data) return;
    if (await writeSystemClipboard(data)) setCopied(true);
    else onClipboardFailed();
  };

  return (
    <div
      role="toolbar"
      aria-label="Selection"
      data-selection-bubble
      onMouseDown={keepEditorFocus}
      style={floatingStyle(place)}
      className="z-40 flex items-center gap-0.5 rounded-lg border bg-popover p-1 text-popover-foreground shadow-md"
    >
      {canComment ? (
        <Button variant="ghost" size="sm" className="h-7 px-2" onClick={onComment}>
          <MessageSquarePlus aria-hidden />
          Comment
        </Button>
      ) : null}
      <Button variant="ghost" size="sm" className="h-7 px-2" onClick={() => void copy()}>
        {copied ? <Check aria-hidden /> : <Copy aria-hidden />}
        {copied ? 'Copied' : 'Copy'}
      </Button>
    </div>
  );
}
