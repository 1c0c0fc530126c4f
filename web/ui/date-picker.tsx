import * as React from 'react';
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import {
  addDays,
  dayNumber,
  dayText,
  daysInMonth,
  mondayWeekday,
  monthName,
  parseDay,
  shownDay,
  todayUtc,
  type Day,
} from '@/services/days';
import { cn } from './cn';
import { Button } from './button';
import { Popover, PopoverContent, PopoverTrigger } from './popover';

export interface DatePickerProps {
  id?: string;
  value: string;
  onChange: (day: string) => void;
  min?: string;
  placeholder?: string;
  disabled?: boolean;
  'aria-label'?: string;
  className?: string;
}

const WEEKDAYS = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'];

interface Month {
  year: number;
  month: number;
}

// The 42 days (six weeks from a Monday) shown for a month.
export function monthGrid({ year, month }: Month): Day[] {
  const start = addDays({ year, month, day: 1 }, -mondayWeekday(year, month));
  return Array.from({ length: 42 }, (_, i) => addDays(start, i));
}

export function stepMonth({ year, month }: Month, delta: number): Month {
  const index = year * 12 + (month - 1) + delta;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

// Page Up / Page Down: the same day number in the next or previous month, cut to its length.
export function pageDay(day: Day, delta: number): Day {
  const { year, month } = stepMonth(day, delta);
  return { year, month, day: Math.min(day.day, daysInMonth(year, month)) };
}

const sameDay = (a: Day | undefined, b: Day | undefined) => !!a && !!b && dayNumber(a) === dayNumber(b);

export function DatePicker({
  id,
  value,
  onChange,
  min,
  placeholder = 'Pick a date',
  disabled,
  'aria-label': ariaLabel,
  className,
}: DatePickerProps) {
  const chosen = parseDay(value);
  const minDay = parseDay(min);
  const [open, setOpen] = React.useState(false);
  const [cursor, setCursor] = React.useState<Day>(() => chosen ?? minDay ?? parseDay(todayUtc())!);
  const [shown, setShown] = React.useState<Month>(cursor);
  const grid = React.useRef<HTMLDivElement>(null);
  const focusNext = React.useRef(false);

  const today = parseDay(todayUtc())!;
  const isDisabled = (d: Day) => !!minDay && dayNumber(d) < dayNumber(minDay);

  const onOpenChange = (next: boolean) => {
    if (next) {
      const start = parseDay(value) ?? parseDay(min) ?? parseDay(todayUtc())!;
      setCursor(start);
      setShown(start);
    }
    setOpen(next);
  };

  const choose = (d: Day) => {
    if (isDisabled(d)) return;
    onChange(dayText(d));
    setOpen(false);
  };

  React.useEffect(() => {
    if (!focusNext.current) return;
    focusNext.current = false;
    const frame = requestAnimationFrame(() => {
      grid.current?.querySelector<HTMLButtonElement>('[data-cursor="true"]')?.focus();
    });
    return () => cancelAnimationFrame(frame);
  });

  const moveCursor = (d: Day) => {
    setCursor(d);
    setShown({ year: d.year, month: d.month });
    focusNext.current = true;
  };

  // The grid's one Tab stop: the cursor day, or the shown month's first day
  // while the cursor lies in another month.
  const cursorShown = cursor.year === shown.year && cursor.month === shown.month;
  const isTabStop = (d: Day) => (cursorShown ? sameDay(d, cursor) : sameDay(d, { ...shown, day: 1 }));
  const focusTabStop = () => grid.current?.querySelector<HTMLButtonElement>('[tabindex="0"]')?.focus();

  // The calendar opens without taking the focus; Tab or an arrow key on the
  // trigger goes into it instead of on to the next field.
  const onTriggerKey = (event: React.KeyboardEvent) => {
    if (!open || event.altKey || event.ctrlKey || event.metaKey) return;
    if ((event.key === 'Tab' && !event.shiftKey) || event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      focusTabStop();
    }
  };

  const onGridKey = (event: React.KeyboardEvent) => {
    const steps: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };
    if (event.key in steps) {
      event.preventDefault();
      moveCursor(addDays(cursor, steps[event.key]));
    } else if (event.key === 'PageUp' || event.key === 'PageDown') {
      event.preventDefault();
      moveCursor(pageDay(cursor, event.key === 'PageUp' ? -1 : 1));
    }
  };

  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>
        <button
          type="button"
          id={id}
          disabled={disabled}
          aria-label={ariaLabel}
          onKeyDown={onTriggerKey}
          className={cn(
            'flex h-9 w-full items-center justify-between rounded-md border border-input bg-transparent px-3 py-1 text-left text-sm shadow-sm transition-colors hover:bg-accent/40 focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50 data-[state=open]:ring-1 data-[state=open]:ring-ring',
            className,
          )}
        >
          {chosen ? <span>{shownDay(chosen)}</span> : <span className="text-muted-foreground">{placeholder}</span>}
          <CalendarDays className="h-4 w-4 shrink-0 opacity-60" />
        </button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-auto p-3" onOpenAutoFocus={(e) => e.preventDefault()}>
        <div className="mb-2 flex items-center justify-between gap-2">
          <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Previous month" onClick={() => setShown((m) => stepMonth(m, -1))}>
            <ChevronLeft />
          </Button>
          <div className="text-sm font-medium" aria-live="polite">
            {monthName(shown.month)} {shown.year}
          </div>
          <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Next month" onClick={() => setShown((m) => stepMonth(m, 1))}>
            <ChevronRight />
          </Button>
        </div>
        <div className="grid grid-cols-7 gap-0.5 text-center text-xs text-muted-foreground">
          {WEEKDAYS.map((w) => (
            <div key={w} className="py-1">
              {w}
            </div>
          ))}
        </div>
        <div ref={grid} role="grid" className="grid grid-cols-7 gap-0.5" onKeyDown={onGridKey}>
          {monthGrid(shown).map((d) => {
            const isChosen = sameDay(d, chosen);
            const isCursor = sameDay(d, cursor);
            const off = d.month !== shown.month;
            const blocked = isDisabled(d);
            return (
              <button
                key={dayText(d)}
                type="button"
                role="gridcell"
                aria-label={shownDay(d)}
                aria-selected={isChosen}
                aria-disabled={blocked || undefined}
                tabIndex={isTabStop(d) ? 0 : -1}
                data-cursor={isCursor ? 'true' : undefined}
                data-day={dayText(d)}
                onFocus={() => setCursor(d)}
                onClick={() => choose(d)}
                className={cn(
                  'h-8 w-8 rounded-md text-sm tabular-nums transition-colors hover:bg-accent focus-visible:outline-none',
                  off && 'text-muted-foreground/45',
                  !isChosen && sameDay(d, today) && 'font-semibold text-primary',
                  isChosen && 'bg-primary text-primary-foreground hover:bg-primary/90',
                  isCursor && 'ring-1 ring-ring',
                  blocked && 'cursor-not-allowed opacity-30 hover:bg-transparent',
                )}
              >
                {d.day}
              </button>
            );
          })}
        </div>
        <div className="mt-2 flex items-center justify-between gap-2">
          <Button
            variant="ghost"
            size="sm"
            onClick={() => {
              onChange('');
              setOpen(false);
            }}
          >
            Clear
          </Button>
          <Button variant="outline" size="sm" disabled={isDisabled(today)} onClick={() => choose(today)}>
            Today
          </Button>
        </div>
      </PopoverContent>
    </Popover>
  );
}
