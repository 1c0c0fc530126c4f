import { useEffect, useReducer, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { redoDepth, undoDepth } from '@tiptap/pm/history';
import {
  AlignCenter, AlignJustify, AlignLeft, AlignRight, Baseline, Bold, BookOpen, ChevronDown, Ellipsis, Highlighter,
  Image as ImageIcon, IndentDecrease, IndentIncrease, Italic, Link2, Link2Off, List, ListChecks, ListOrdered, Minus, Plus,
  Quote, Redo2, RemoveFormatting, Strikethrough, Subscript, Superscript, Table as TableIcon, Underline, Undo2,
} from 'lucide-react';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from '@/ui/dropdown-menu';
import { Popover, PopoverContent, PopoverTrigger } from '@/ui/popover';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { TooltipProvider } from '@/ui/tooltip';
import { applyBlockStyle } from '../blockStyle';
import { afterNextFrame } from '../frames';
import type { BlockStyle } from '../blockStyle';
import { defaultFontSize, fontSizes, highlightColours, textColours } from '../tables';
import { fontStackFor, primaryFontName } from '../fonts';
import { ColourPicker } from './ColourPicker';
import {
  blockActive, clearFormatting, currentAlignment, currentBlockStyle, indentSelection, modifierLabel, outdentSelection,
  removeLink, runToolbarCommand, sizeWithoutUnit,
} from './commands';
import type { Alignment } from './commands';
import { FontPicker } from './FontPicker';
import { FontSizeDialog } from './FontSizeDialog';
import { TableSizePicker } from './TableSizePicker';
import { ToolbarButton, ToolbarIconButton, ToolbarSeparator, ToolbarTip } from '@/ui/toolbar-button';

export interface EditorToolbarProps {
  editor: Editor | null;
  disabled: boolean;
  onLink: () => void;
  onImage: () => void;
  onDictionary?: () => void;
}

const blockStyles: Array<{ value: BlockStyle; label: string }> = [
  { value: 'p', label: 'Normal text' },
  ...[1, 2, 3, 4, 5, 6].map((n) => ({ value: `h${n}` as BlockStyle, label: `Heading ${n}` })),
];

const alignmentEntries: Array<{ value: Alignment; label: string; key: string; Icon: typeof AlignLeft }> = [
  { value: 'left', label: 'Align left', key: 'L', Icon: AlignLeft },
  { value: 'center', label: 'Align centre', key: 'E', Icon: AlignCenter },
  { value: 'right', label: 'Align right', key: 'R', Icon: AlignRight },
  { value: 'justify', label: 'Justify', key: 'J', Icon: AlignJustify },
];

const customSize = 'custom';

function Shortcut({ children }: { children: string }) {
  return <span className="ml-auto pl-4 text-xs text-muted-foreground">{children}</span>;
}

const marksShown = ['bold', 'italic', 'underline', 'strike', 'superscript', 'subscript', 'highlight', 'link'] as const;
const blocksShown = ['bulletList', 'orderedList', 'taskList'] as const;

// What undo and redo would do, read from the history itself: `editor.can()` builds
// every command of the editor on each call, and this runs on every key.
const canUndo = (editor: Editor) => undoDepth(editor.state) > 0;
const canRedo = (editor: Editor) => redoDepth(editor.state) > 0;

// Everything the toolbar shows of its editor, as one string: whatever this bar reads from
// the editor belongs here, or a change of it would not redraw the bar. Undo and redo
// keep their own (`historyState`): a document's first key makes undo available, and
// the rest of the bar need not be drawn again for it.
export function toolbarState(editor: Editor): string {
  return JSON.stringify([
    editor.isEditable,
    editor.getAttributes('textStyle'),
    editor.getAttributes('highlight'),
    marksShown.map((m) => editor.isActive(m)),
    blocksShown.map((b) => blockActive(editor, b)),
    currentAlignment(editor),
    currentBlockStyle(editor),
  ]);
}

const historyState = (editor: Editor) => `${canUndo(editor)} ${canRedo(editor)}`;

// Redrawn after a transaction only when what it shows (`shows`) has changed: typing moves
// the caret on every key, and the bar's forty-odd buttons would be drawn again for nothing.
// `afterFrame` redraws in the frame after the one that draws the change: a software
// renderer that has to draw a key's text and a button far from it in one frame draws
// everything between them again.
function useEditorRedraw(editor: Editor | null, shows: (editor: Editor) => string, { afterFrame = false } = {}) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!editor) return;
    let shown = editor.isDestroyed ? '' : shows(editor);
    let waiting: (() => void) | null = null;
    const check = () => {
      waiting = null;
      if (editor.isDestroyed) return;
      const next = shows(editor);
      if (next === shown) return;
      shown = next;
      redraw();
    };
    const onTransaction = afterFrame ? () => void (waiting ??= afterNextFrame(check)) : check;
    editor.on('transaction', onTransaction);
    // a change between the first drawing and this subscription is not missed
    redraw();
    return () => {
      editor.off('transaction', onTransaction);
      waiting?.();
    };
  }, [editor, shows, afterFrame]);
}

function HistoryButtons({ editor, disabled, mod }: { editor: Editor; disabled: boolean; mod: string }) {
  useEditorRedraw(editor, historyState, { afterFrame: true });
  return (
    <>
      <ToolbarButton
        label="Undo"
        shortcut={`${mod}+Z`}
        disabled={disabled || !canUndo(editor)}
        onClick={() => editor.chain().focus().undo().run()}
      >
        <Undo2 aria-hidden />
      </ToolbarButton>
      <ToolbarButton
        label="Redo"
        shortcut={`${mod}+Y`}
        disabled={disabled || !canRedo(editor)}
        onClick={() => editor.chain().focus().redo().run()}
      >
        <Redo2 aria-hidden />
      </ToolbarButton>
    </>
  );
}

export function EditorToolbar({ editor, disabled, onLink, onImage, onDictionary }: EditorToolbarProps) {
  useEditorRedraw(editor, toolbarState);
  const [sizeOpen, setSizeOpen] = useState(false);
  const [insertOpen, setInsertOpen] = useState(false);
  const [colourOpen, setColourOpen] = useState<'text' | 'highlight' | null>(null);
  const sizeDialogOpening = useRef(false);
  if (!editor || editor.isDestroyed) return null;

  const mod = modifierLabel();
  const run = (build: Parameters<typeof runToolbarCommand>[1]) => runToolbarCommand(editor, build);
  const textStyle = editor.getAttributes('textStyle');
  const size = typeof textStyle.fontSize === 'string' && textStyle.fontSize ? textStyle.fontSize : defaultFontSize;
  const sizeValue = fontSizes.includes(size) ? size : customSize;
  const colour = typeof textStyle.color === 'string' ? textStyle.color : '';
  const highlight = editor.getAttributes('highlight').color;
  const linkActive = editor.isActive('link');
  const alignment = currentAlignment(editor);
  const AlignIcon = alignmentEntries.find((a) => a.value === (alignment ?? 'left'))!.Icon;
  // Whatever closes a menu, picker or dialog, the writer goes on typing where the selection was.
  const focusEditor = () => {
    if (!editor.isDestroyed) editor.commands.focus();
  };
  const closeFocus = (e: Event) => {
    e.preventDefault();
    focusEditor();
  };
  const keepFocus = (e: Event) => e.preventDefault();
  const openSizeDialog = () => {
    sizeDialogOpening.current = true;
    setSizeOpen(true);
  };
  const colourPopover = (which: 'text' | 'highlight') => ({
    open: colourOpen === which,
    onOpenChange: (open: boolean) => setColourOpen(open ? which : null),
  });

  return (
    <TooltipProvider delayDuration={500}>
      <div
        role="toolbar"
        aria-label="Formatting"
        data-disabled={disabled ? 'true' : undefined}
        className="scroll-slim mx-auto flex w-full max-w-[68rem] items-center gap-0.5 overflow-x-auto px-2 py-1"
      >
        <HistoryButtons editor={editor} disabled={disabled} mod={mod} />
        <ToolbarSeparator />
        <FontPicker
          value={primaryFontName(textStyle.fontFamily) ?? 'Inter'}
          disabled={disabled}
          onPick={(family, category) => run((c) => c.setFontFamily(fontStackFor(family, category)))}
          onClosed={focusEditor}
        />
        <Select
          value={sizeValue}
          disabled={disabled}
          onValueChange={(v) => {
            if (v === customSize) openSizeDialog();
            else run((c) => c.setFontSize(v));
          }}
        >
          <SelectTrigger aria-label="Font size" className="h-8 w-[4.5rem] shrink-0 border-0 px-2 shadow-none hover:bg-accent">
            <SelectValue>{sizeWithoutUnit(size)}</SelectValue>
          </SelectTrigger>
          <SelectContent
            // every size and "Custom…" in view at once where the window allows
            className="max-h-[min(34rem,var(--radix-select-content-available-height))]"
            onCloseAutoFocus={(e) => {
              // the size dialog that "Custom…" opened keeps the focus
              if (sizeDialogOpening.current) e.preventDefault();
              else closeFocus(e);
              sizeDialogOpening.current = false;
            }}
          >
            {fontSizes.map((s) => (
              <SelectItem key={s} value={s}>
                {sizeWithoutUnit(s)}
              </SelectItem>
            ))}
            <SelectItem
              value={customSize}
              // choosing the entry that is already selected fires no change: open from here too
              onPointerUp={() => sizeValue === customSize && openSizeDialog()}
              onKeyDown={(e) => sizeValue === customSize && (e.key === 'Enter' || e.key === ' ') && openSizeDialog()}
            >
              Custom…
            </SelectItem>
          </SelectContent>
        </Select>
        <Select
          value={currentBlockStyle(editor)}
          disabled={disabled}
          onValueChange={(v) => applyBlockStyle(editor, v as BlockStyle, run)}
        >
          <SelectTrigger aria-label="Text style" className="h-8 w-[8.5rem] shrink-0 border-0 px-2 shadow-none hover:bg-accent">
            <SelectValue />
          </SelectTrigger>
          <SelectContent onCloseAutoFocus={closeFocus}>
            {blockStyles.map((b) => (
              <SelectItem key={b.value} value={b.value}>
                {b.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <ToolbarSeparator />
        <ToolbarButton label="Bold" shortcut={`${mod}+B`} active={editor.isActive('bold')} disabled={disabled} onClick={() => run((c) => c.toggleBold())}>
          <Bold aria-hidden />
        </ToolbarButton>
        <ToolbarButton label="Italic" shortcut={`${mod}+I`} active={editor.isActive('italic')} disabled={disabled} onClick={() => run((c) => c.toggleItalic())}>
          <Italic aria-hidden />
        </ToolbarButton>
        <ToolbarButton label="Underline" shortcut="Alt+Shift+U" active={editor.isActive('underline')} disabled={disabled} onClick={() => run((c) => c.toggleUnderline())}>
          <Underline aria-hidden />
        </ToolbarButton>
        <Popover {...colourPopover('text')}>
          <ToolbarTip label="Text colour">
            <PopoverTrigger asChild>
              <ToolbarIconButton label="Text colour" disabled={disabled}>
                <Baseline aria-hidden style={colour ? { color: colour } : undefined} />
              </ToolbarIconButton>
            </PopoverTrigger>
          </ToolbarTip>
          <PopoverContent className="w-auto" onOpenAutoFocus={keepFocus} onCloseAutoFocus={closeFocus}>
            <ColourPicker
              colours={textColours}
              value={colour}
              onPick={(v) => {
                setColourOpen(null);
                run((c) => (v ? c.setColor(v) : c.unsetColor()));
              }}
            />
          </PopoverContent>
        </Popover>
        <Popover {...colourPopover('highlight')}>
          <ToolbarTip label="Highlight">
            <PopoverTrigger asChild>
              <ToolbarIconButton label="Highlight" active={editor.isActive('highlight')} disabled={disabled}>
                <Highlighter aria-hidden />
              </ToolbarIconButton>
            </PopoverTrigger>
          </ToolbarTip>
          <PopoverContent className="w-auto" onOpenAutoFocus={keepFocus} onCloseAutoFocus={closeFocus}>
            <ColourPicker
              colours={highlightColours}
              value={typeof highlight === 'string' ? highlight : ''}
              onPick={(v) => {
                setColourOpen(null);
                run((c) => (v ? c.setHighlight({ color: v }) : c.unsetHighlight()));
              }}
            />
          </PopoverContent>
        </Popover>
        <ToolbarButton
          label={linkActive ? 'Remove link' : 'Insert link'}
          shortcut={`${mod}+K`}
          active={linkActive}
          disabled={disabled}
          onClick={() => (linkActive ? removeLink(editor) : onLink())}
        >
          {linkActive ? <Link2Off aria-hidden /> : <Link2 aria-hidden />}
        </ToolbarButton>
        <ToolbarSeparator />
        <ToolbarButton label="Bulleted list" shortcut={`${mod}+Shift+8`} active={blockActive(editor, 'bulletList')} disabled={disabled} onClick={() => run((c) => c.toggleBulletList())}>
          <List aria-hidden />
        </ToolbarButton>
        <ToolbarButton label="Numbered list" shortcut={`${mod}+Shift+7`} active={blockActive(editor, 'orderedList')} disabled={disabled} onClick={() => run((c) => c.toggleOrderedList())}>
          <ListOrdered aria-hidden />
        </ToolbarButton>
        <ToolbarButton label="Checklist" shortcut={`${mod}+Shift+9`} active={blockActive(editor, 'taskList')} disabled={disabled} onClick={() => run((c) => c.toggleTaskList())}>
          <ListChecks aria-hidden />
        </ToolbarButton>
        <ToolbarButton label="Decrease indent" shortcut={`${mod}+[`} disabled={disabled} onClick={() => outdentSelection(editor)}>
          <IndentDecrease aria-hidden />
        </ToolbarButton>
        <ToolbarButton label="Increase indent" shortcut={`${mod}+]`} disabled={disabled} onClick={() => indentSelection(editor)}>
          <IndentIncrease aria-hidden />
        </ToolbarButton>
        <DropdownMenu modal={false}>
          <ToolbarTip label="Alignment">
            <DropdownMenuTrigger asChild>
              <ToolbarIconButton label="Alignment" disabled={disabled} className="w-10 gap-0.5">
                <AlignIcon aria-hidden />
                <ChevronDown className="!size-3 opacity-60" aria-hidden />
              </ToolbarIconButton>
            </DropdownMenuTrigger>
          </ToolbarTip>
          <DropdownMenuContent align="start" onCloseAutoFocus={closeFocus}>
            {alignmentEntries.map(({ value, label, key, Icon }) => (
              <DropdownMenuItem key={value} active={alignment === value} onSelect={() => run((c) => c.setTextAlign(value))}>
                <Icon className="h-4 w-4" aria-hidden />
                {label}
                <Shortcut>{`${mod}+⇧+${key}`}</Shortcut>
              </DropdownMenuItem>
            ))}
          </DropdownMenuContent>
        </DropdownMenu>
        <ToolbarSeparator />
        <DropdownMenu modal={false} open={insertOpen} onOpenChange={setInsertOpen}>
          <ToolbarTip label="Insert">
            <DropdownMenuTrigger asChild>
              <ToolbarIconButton label="Insert" disabled={disabled} className="w-auto gap-1 px-2">
                <Plus aria-hidden />
                <span className="text-sm">Insert</span>
              </ToolbarIconButton>
            </DropdownMenuTrigger>
          </ToolbarTip>
          <DropdownMenuContent align="start" className="w-52" onCloseAutoFocus={closeFocus}>
            <DropdownMenuItem onSelect={onImage}>
              <ImageIcon className="h-4 w-4" aria-hidden />
              Image
            </DropdownMenuItem>
            <DropdownMenuItem onSelect={(e) => e.preventDefault()} className="flex-col items-start gap-2 focus:bg-transparent" data-table-entry>
              <span className="flex items-center gap-2">
                <TableIcon className="h-4 w-4" aria-hidden />
                Table
              </span>
              <TableSizePicker
                onPick={(rows, cols) => {
                  setInsertOpen(false);
                  run((c) => c.insertTable({ rows, cols, withHeaderRow: true }));
                }}
              />
            </DropdownMenuItem>
            <DropdownMenuItem onSelect={() => run((c) => c.setHorizontalRule())}>
              <Minus className="h-4 w-4" aria-hidden />
              Horizontal line
            </DropdownMenuItem>
            <DropdownMenuItem onSelect={() => run((c) => c.toggleBlockquote())}>
              <Quote className="h-4 w-4" aria-hidden />
              Quote
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
        <DropdownMenu modal={false}>
          <ToolbarTip label="More">
            <DropdownMenuTrigger asChild>
              <ToolbarIconButton label="More formatting" disabled={disabled}>
                <Ellipsis aria-hidden />
              </ToolbarIconButton>
            </DropdownMenuTrigger>
          </ToolbarTip>
          <DropdownMenuContent align="end" className="w-56" onCloseAutoFocus={closeFocus}>
            <DropdownMenuItem active={editor.isActive('strike')} onSelect={() => run((c) => c.toggleStrike())}>
              <Strikethrough className="h-4 w-4" aria-hidden />
              Strikethrough
              <Shortcut>Alt+⇧+5</Shortcut>
            </DropdownMenuItem>
            <DropdownMenuItem active={editor.isActive('superscript')} onSelect={() => run((c) => c.toggleSuperscript())}>
              <Superscript className="h-4 w-4" aria-hidden />
              Superscript
              <Shortcut>{`${mod}+.`}</Shortcut>
            </DropdownMenuItem>
            <DropdownMenuItem active={editor.isActive('subscript')} onSelect={() => run((c) => c.toggleSubscript())}>
              <Subscript className="h-4 w-4" aria-hidden />
              Subscript
              <Shortcut>{`${mod}+,`}</Shortcut>
            </DropdownMenuItem>
            <DropdownMenuSeparator />
            {onDictionary ? (
              <DropdownMenuItem onSelect={onDictionary}>
                <BookOpen className="h-4 w-4" aria-hidden />
                Your dictionary…
              </DropdownMenuItem>
            ) : null}
            <DropdownMenuItem onSelect={() => clearFormatting(editor)}>
              <RemoveFormatting className="h-4 w-4" aria-hidden />
              Clear formatting
              <Shortcut>{`${mod}+\\`}</Shortcut>
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
      <FontSizeDialog
        open={sizeOpen}
        current={size}
        onOpenChange={setSizeOpen}
        onApply={(s) => run((c) => c.setFontSize(s))}
        onClosed={focusEditor}
      />
    </TooltipProvider>
  );
}

