import { useState } from 'react';
import { Check, ChevronDown } from 'lucide-react';
import { Button } from '@/ui/button';
import { Checkbox } from '@/ui/checkbox';
import { Input } from '@/ui/input';
import { Popover, PopoverContent, PopoverTrigger } from '@/ui/popover';
import { cn } from '@/ui/cn';
import type { FilterOption } from './report';

const SEARCH_FROM = 8;

export function triggerText(options: FilterOption[], chosen: string[], allText: string, emptyText: string): string {
  if (options.length === 0) return emptyText;
  if (chosen.length === 0) return allText;
  if (chosen.length === 1) return options.find((o) => o.id === chosen[0])?.name ?? '1 selected';
  return `${chosen.length} selected`;
}

/** A multi-select over the report's options; the chosen ids keep the order they were ticked in. */
export function ReportFilter({
  label,
  allText,
  emptyText,
  options,
  chosen,
  onChange,
}: {
  label: string;
  allText: string;
  emptyText: string;
  options: FilterOption[];
  chosen: string[];
  onChange: (ids: string[]) => void;
}) {
  const [search, setSearch] = useState('');
  const needle = search.trim().toLowerCase();
  const shown = options.filter((o) => o.name.toLowerCase().includes(needle));
  const id = `report-filter-${label.toLowerCase()}`;
  const toggle = (option: string, on: boolean) => onChange(on ? [...chosen.filter((c) => c !== option), option] : chosen.filter((c) => c !== option));

  return (
    <div className="flex flex-col gap-1.5">
      <span id={`${id}-label`} className="text-xs font-medium text-muted-foreground">
        {label}
      </span>
      <Popover onOpenChange={(open) => open && setSearch('')}>
        <PopoverTrigger asChild>
          <Button
            variant="outline"
            className="w-48 justify-between px-3 font-normal"
            disabled={options.length === 0}
            aria-labelledby={`${id}-label ${id}-value`}
            data-filter={label}
          >
            <span id={`${id}-value`} className={cn('truncate', chosen.length === 0 && 'text-muted-foreground')}>
              {triggerText(options, chosen, allText, emptyText)}
            </span>
            <ChevronDown className="opacity-50" aria-hidden />
          </Button>
        </PopoverTrigger>
        <PopoverContent align="start" className="w-64 p-1.5" data-testid={`filter-${label.toLowerCase()}`}>
          {options.length > SEARCH_FROM && (
            <Input
              className="mb-1.5 h-8"
              placeholder={`Search ${label.toLowerCase()}`}
              aria-label={`Search ${label.toLowerCase()}`}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          )}
          <div className="scroll-slim max-h-64 overflow-y-auto" role="group" aria-label={label}>
            <button
              type="button"
              className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent hover:text-accent-foreground focus-visible:bg-accent focus-visible:outline-none"
              onClick={() => onChange([])}
              aria-pressed={chosen.length === 0}
            >
              <span className="min-w-0 flex-1 truncate">{allText}</span>
              {chosen.length === 0 && <Check className="h-3.5 w-3.5" aria-hidden />}
            </button>
            {shown.map((o) => {
              const checked = chosen.includes(o.id);
              const boxId = `${id}-${o.id}`;
              return (
                <label
                  key={o.id}
                  htmlFor={boxId}
                  className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-accent hover:text-accent-foreground"
                >
                  <Checkbox id={boxId} checked={checked} onCheckedChange={(v) => toggle(o.id, v === true)} />
                  {o.color && <span className="h-2 w-2 shrink-0 rounded-full" style={{ backgroundColor: o.color }} aria-hidden />}
                  <span className="min-w-0 flex-1 truncate">{o.name}</span>
                </label>
              );
            })}
            {shown.length === 0 && <p className="px-2 py-3 text-center text-sm text-muted-foreground">Nothing matches that.</p>}
          </div>
        </PopoverContent>
      </Popover>
    </div>
  );
}
