import { useMemo, useRef, useState } from 'react';
import { ChevronDown, Search } from 'lucide-react';
import { cn } from '@/ui/cn';
import { Popover, PopoverContent, PopoverTrigger } from '@/ui/popover';
import { builtInFonts } from '../tables';
import { builtInCategory } from './commands';
import { keepEditorFocus, ToolbarTip } from './ToolbarButton';

export interface FontPickerProps {
  value: string;
  disabled?: boolean;
  onPick: (family: string, category: string) => void;
  // gives the editor its focus back once the list closes, whichever way
  onClosed?: () => void;
}

// The fonts that ship with the page; the catalogue's families join this list on the desktop.
const entries = builtInFonts.map((f) => ({ family: f.label, category: builtInCategory(f.group), stack: f.stack }));

export function FontPicker({ value, disabled, onPick, onClosed }: FontPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const rows = useMemo(() => {
    const q = query.trim().toLowerCase();
    return (q ? entries.filter((e) => e.family.toLowerCase().includes(q)) : entries).slice(0, 120);
  }, [query]);

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setQuery('');
      }}
    >
      <ToolbarTip label="Font">
        <PopoverTrigger asChild>
          <button
            type="button"
            aria-label="Font"
            disabled={disabled}
            onMouseDown={keepEditorFocus}
            className="inline-flex h-8 w-36 shrink-0 items-center justify-between gap-1 rounded-md px-2 text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
          >
            <span className="truncate" data-font-value>{value}</span>
            <ChevronDown className="h-3.5 w-3.5 shrink-0 opacity-60" aria-hidden />
          </button>
        </PopoverTrigger>
      </ToolbarTip>
      <PopoverContent
        align="start"
        className="w-64 p-0"
        onOpenAutoFocus={(e) => {
          e.preventDefault();
          field.current?.focus();
        }}
        onCloseAutoFocus={(e) => {
          e.preventDefault();
          onClosed?.();
        }}
      >
        <div className="flex items-center gap-2 border-b px-2.5 py-2">
          <Search className="h-4 w-4 text-muted-foreground" aria-hidden />
          <input
            ref={field}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            placeholder="Search fonts"
            aria-label="Search fonts"
            className="h-6 w-full bg-transparent text-sm outline-none"
          />
        </div>
        <div className="scroll-slim max-h-72 overflow-y-auto p-1" role="listbox" aria-label="Fonts">
          {rows.map((row) => (
            <button
              key={row.family}
              type="button"
              role="option"
              aria-selected={row.family === value}
              onMouseDown={keepEditorFocus}
              onClick={() => {
                onPick(row.family, row.category);
                setOpen(false);
                setQuery('');
              }}
              className={cn(
                'flex w-full items-center justify-between rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent',
                row.family === value && 'bg-accent text-accent-foreground',
              )}
              style={{ fontFamily: row.stack }}
            >
              <span className="truncate">{row.family}</span>
              <span className="ml-2 shrink-0 font-sans text-[10px] uppercase tracking-wide text-muted-foreground">offline</span>
            </button>
          ))}
          {rows.length === 0 ? (
            <p className="px-2 py-3 text-center text-sm text-muted-foreground">{`Nothing matches “${query}”.`}</p>
          ) : null}
        </div>
      </PopoverContent>
    </Popover>
  );
}
