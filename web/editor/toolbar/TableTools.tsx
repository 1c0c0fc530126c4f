import { useCallback, useEffect, useState } from 'react';
import type { ChainedCommands, Editor } from '@tiptap/core';
import { ArrowDownToLine, ArrowRightToLine, ArrowUpToLine, Combine, Heading, Trash2 } from 'lucide-react';
import { cn } from '@/ui/cn';
import { TooltipProvider } from '@/ui/tooltip';
import { runToolbarCommand } from './commands';
import { clampX, floatingStyle } from './floating';
import type { FloatingPlace } from './floating';
import { keepEditorFocus, ToolbarButton, ToolbarSeparator } from '@/ui/toolbar-button';

export interface TableToolsProps {
  editor: Editor | null;
  editable: boolean;
}

export function selectionTable(editor: Editor): HTMLTableElement | null {
  const { $from } = editor.state.selection;
  let inTable = false;
  for (let d = $from.depth; d > 0; d--) if ($from.node(d).type.name === 'table') inTable = true;
  if (!inTable) return null;
  try {
    const { node } = editor.view.domAtPos($from.pos);
    const el = node instanceof Element ? node : node.parentElement;
    return el?.closest('table') ?? null;
  } catch {
    return null;
  }
}

type Build = (c: ChainedCommands) => ChainedCommands;

const buttons: Array<{ label: string; name?: string; build: Build; icon: React.ReactNode; text?: string; destructive?: boolean } | 'separator'> = [
  { label: 'Insert row above', build: (c) => c.addRowBefore(), icon: <ArrowUpToLine aria-hidden /> },
  { label: 'Insert row below', build: (c) => c.addRowAfter(), icon: <ArrowDownToLine aria-hidden /> },
  { label: 'Insert column right', build: (c) => c.addColumnAfter(), icon: <ArrowRightToLine aria-hidden /> },
  { label: 'Toggle header row', build: (c) => c.toggleHeaderRow(), icon: <Heading aria-hidden /> },
  { label: 'Merge or split cells', build: (c) => c.mergeOrSplit(), icon: <Combine aria-hidden /> },
  'separator',
  { label: 'Delete this row', build: (c) => c.deleteRow(), icon: <Trash2 aria-hidden />, text: 'Row' },
  { label: 'Delete this column', build: (c) => c.deleteColumn(), icon: <Trash2 aria-hidden />, text: 'Col' },
  { label: 'Delete the whole table', name: 'Delete table', build: (c) => c.deleteTable(), icon: <Trash2 aria-hidden />, destructive: true },
];

export function TableTools({ editor, editable }: TableToolsProps) {
  const [place, setPlace] = useState<FloatingPlace | null>(null);

  const update = useCallback(() => {
    if (!editor || editor.isDestroyed || !editable) {
      setPlace(null);
      return;
    }
    const table = selectionTable(editor);
    if (!table) {
      setPlace(null);
      return;
    }
    const rect = table.getBoundingClientRect();
    const next = { left: clampX(rect.left + rect.width / 2, 160), top: rect.top - 10, above: true };
    setPlace((p) => (p && p.left === next.left && p.top === next.top ? p : next));
  }, [editor, editable]);

  useEffect(() => {
    update();
    if (!editor) return;
    editor.on('transaction', update);
    editor.on('focus', update);
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    return () => {
      editor.off('transaction', update);
      editor.off('focus', update);
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
    };
  }, [editor, update]);

  if (!editor || !place || !editable) return null;
  return (
    <TooltipProvider delayDuration={400}>
      <div
        role="toolbar"
        aria-label="Table"
        data-table-tools
        onMouseDown={keepEditorFocus}
        style={floatingStyle(place)}
        className="z-40 flex items-center gap-0.5 rounded-lg border bg-popover p-1 text-popover-foreground shadow-md"
      >
        {buttons.map((b, i) =>
          b === 'separator' ? (
            <ToolbarSeparator key={i} />
          ) : (
            <ToolbarButton
              key={b.label}
              label={b.label}
              aria-label={b.name ?? b.label}
              className={cn(b.text && 'w-auto gap-1 px-2 text-xs', b.destructive && 'text-destructive hover:text-destructive')}
              onClick={() => runToolbarCommand(editor, b.build)}
            >
              {b.text ? <span>{b.text}</span> : null}
              {b.icon}
            </ToolbarButton>
          ),
        )}
      </div>
    </TooltipProvider>
  );
}
