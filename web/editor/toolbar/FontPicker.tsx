import { useEffect, useMemo, useRef, useState } from 'react';
import { ChevronDown, LoaderCircle, Search } from 'lucide-react';
import { cn } from '@/ui/cn';
import { Popover, PopoverContent, PopoverTrigger } from '@/ui/popover';
import { builtInFonts } from '../tables';
import { ensureFontLoaded, isBuiltInFont, loadFontList } from '../fonts';
import type { FontFamily } from '../fonts';
import { keepEditorFocus, ToolbarTip } from '@/ui/toolbar-button';

export interface FontPickerProps {
  value: string;
  disabled?: boolean;
  onPick: (family: string, category: string) => void;
  // gives the editor its focus back once the list closes, whichever way
  onClosed?: () => void;
}

export const fontRowLimit = 120;
export const fontPreviewCount = 24;
const previewDelayMs = 300;
const builtInStacks = new Map(builtInFonts.map((f) => [f.label, f.stack]));

export function shownFonts(list: FontFamily[], query: string): FontFamily[] {
  const q = query.trim().toLowerCase();
  return (q ? list.filter((e) => e.family.toLowerCase().includes(q)) : list).slice(0, fontRowLimit);
}

export function FontPicker({ value, disabled, onPick, onClosed }: FontPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [list, setList] = useState<FontFamily[]>([]);
  const [listing, setListing] = useState(false);
  const [previewed, setPreviewed] = useState<ReadonlySet<string>>(() => new Set());
  const [picking, setPicking] = useState<string | null>(null);
  // the family whose faces could not be fetched: said, so the pick is not silently undone
  const [failed, setFailed] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const mounted = useRef(true);
  useEffect(() => () => void (mounted.current = false), []);

  useEffect(() => {
    if (!open || list.length > 0) return;
    setListing(true);
    void loadFontList().then((l) => {
      if (!mounted.current) return;
      setList(l);
      setListing(false);
    });
  }, [open, list.length]);

  const rows = useMemo(() => shownFonts(list, query), [list, query]);

  // Only the first rows shown get a preview: each one costs a font download.
  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => {
      const next = rows.slice(0, fontPreviewCount).map((r) => r.family).filter((f) => !previewed.has(f));
      if (next.length === 0) return;
      next.forEach((f) => void ensureFontLoaded(f));
      setPreviewed((prev) => new Set([...prev, ...next]));
    }, previewDelayMs);
    return () => clearTimeout(timer);
  }, [open, rows, previewed]);

  const pick = async (row: FontFamily) => {
    if (picking) return;
    setPicking(row.family);
    setFailed(null);
    const ok = await ensureFontLoaded(row.family);
    if (!mounted.current) return;
    setPicking(null);
    if (!ok) {
      setFailed(row.family);
      return;
    }
    onPick(row.family, row.category);
    setOpen(false);
    setQuery('');
  };

  const hidden = list.length - rows.length;
  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) {
          setQuery('');
          setFailed(null);
        }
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
          <Search className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
          <input
            ref={field}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            placeholder="Search fonts"
            aria-label="Search fonts"
            className="h-6 w-full bg-transparent text-sm outline-none"
          />
          {listing ? <LoaderCircle className="h-4 w-4 shrink-0 animate-spin text-muted-foreground" aria-label="Loading fonts" /> : null}
        </div>
        {failed ? (
          <p role="alert" className="border-b px-3 py-1.5 text-xs text-destructive">
            {`“${failed}” could not be loaded. Try again, or pick another font.`}
          </p>
        ) : null}
        <div className="scroll-slim max-h-72 overflow-y-auto p-1" role="listbox" aria-label="Fonts">
          {rows.map((row) => {
            const builtIn = isBuiltInFont(row.family);
            const font = builtIn ? builtInStacks.get(row.family) : previewed.has(row.family) ? `'${row.family}'` : undefined;
            return (
              <button
                key={row.family}
                type="button"
                role="option"
                aria-selected={row.family === value}
                data-font-row={row.family}
                aria-disabled={picking !== null || undefined}
                onMouseDown={keepEditorFocus}
                onClick={() => void pick(row)}
                className={cn(
                  'flex w-full items-center justify-between rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent aria-disabled:cursor-default aria-disabled:opacity-70',
                  row.family === value && 'bg-accent text-accent-foreground',
                )}
                style={font ? { fontFamily: font } : undefined}
              >
                <span className="truncate">{row.family}</span>
                {picking === row.family ? (
                  <LoaderCircle className="ml-2 h-3.5 w-3.5 shrink-0 animate-spin text-muted-foreground" aria-label="Loading" />
                ) : builtIn ? (
                  <span className="ml-2 shrink-0 font-sans text-[10px] uppercase tracking-wide text-muted-foreground">offline</span>
                ) : null}
              </button>
            );
          })}
          {rows.length === 0 && !listing ? (
            <p className="px-2 py-3 text-center text-sm text-muted-foreground">
              {list.length === 0 ? 'No font list available offline.' : `Nothing matches “${query}”.`}
            </p>
          ) : null}
        </div>
        {hidden > 0 && !query.trim() ? (
          <p className="border-t px-3 py-1.5 text-xs text-muted-foreground">{`${hidden} more - search to narrow.`}</p>
        ) : null}
      </PopoverContent>
    </Popover>
  );
}
