import { useState } from 'react';
import { cn } from '@/ui/cn';
import { Pager } from './Pager';
import { SERIES, dayLabel, dayTotals, formatNumber, isQuietDay, pageOf, type DayRow } from './report';

const cell = 'px-3 py-2';

function Count({ value }: { value: number }) {
  return value === 0 ? <span className="text-muted-foreground">-</span> : <>{formatNumber(value)}</>;
}

/** The days of the range ten to a page, with the totals of the whole range under them. */
export function DayTable({ daily }: { daily: DayRow[] }) {
  const [page, setPage] = useState(0);
  // A new answer starts again on its first page.
  const [shownFor, setShownFor] = useState(daily);
  if (shownFor !== daily) {
    setShownFor(daily);
    setPage(0);
  }
  const p = pageOf(daily, page);
  const sums = dayTotals(daily);
  const n = daily.length;
  return (
    <div>
      <div className="overflow-x-auto rounded-md border">
        <table className="w-full text-sm" data-testid="day-table">
          <thead className="bg-muted/50 text-xs text-muted-foreground">
            <tr>
              <th scope="col" className={cn(cell, 'text-left font-medium')}>
                Date
              </th>
              {SERIES.map((s) => (
                <th key={s.key} scope="col" className={cn(cell, 'text-right font-medium')}>
                  <span className="inline-flex items-center gap-1.5">
                    <span className={cn('h-2.5 w-2.5 rounded-sm', s.swatch)} aria-hidden />
                    {s.label}
                  </span>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {p.rows.map((d) => (
              <tr key={d.day} className={cn('border-t', isQuietDay(d) && 'opacity-[.55]')}>
                <td className={cn(cell, 'whitespace-nowrap')}>{dayLabel(d.day)}</td>
                {SERIES.map((s) => (
                  <td key={s.key} className={cn(cell, 'text-right tabular-nums')}>
                    <Count value={d[s.key]} />
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr className="border-t bg-muted/30 font-medium">
              <td className={cn(cell, 'whitespace-nowrap')}>
                Total <span className="font-normal text-muted-foreground">all {formatNumber(n)} {n === 1 ? 'day' : 'days'}</span>
              </td>
              {SERIES.map((s) => (
                <td key={s.key} className={cn(cell, 'text-right tabular-nums')}>
                  <Count value={sums[s.key]} />
                </td>
              ))}
            </tr>
          </tfoot>
        </table>
      </div>
      {p.pages > 1 && (
        <Pager
          text={`${dayLabel(p.rows[0].day)} to ${dayLabel(p.rows[p.rows.length - 1].day)} · ${p.first}-${p.last} of ${n}`}
          page={p.page}
          pages={p.pages}
          onPage={setPage}
        />
      )}
    </div>
  );
}
