import { useState } from 'react';
import { ArrowUpDown, Info } from 'lucide-react';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import { Pager } from './Pager';
import {
  INITIAL_SORT,
  activeTime,
  formatNumber,
  formatOneDecimal,
  nextSort,
  pageOf,
  sortWriters,
  targetPct,
  unattributedHint,
  wpmMissingWhy,
  type WriterRow,
  type WriterSort,
  type WriterSortKey,
} from './report';

const HOLDING_HINT =
  "What each writer has on them today. This group ignores the dates entirely - a piece raised in March and still unfinished is part of today's load whatever range is selected.";
const DELIVERED_HINT =
  'Documents approved inside the selected dates, and everything measured over those documents. This group moves when you change the dates.';
const NOTHING_DELIVERED = 'Nothing delivered in this period.';

interface Column {
  key: WriterSortKey;
  label: string;
  hint?: string;
}

const HOLDING: Column[] = [
  { key: 'assigned', label: 'Assigned', hint: 'Documents on this writer right now, whatever dates are selected.' },
  { key: 'inProgress', label: 'In progress', hint: 'Of the documents they hold, the ones still being written.' },
  { key: 'inReview', label: 'In review', hint: 'Of the documents they hold, the ones waiting on a manager.' },
];
const DELIVERED: Column[] = [
  { key: 'delivered', label: 'Documents', hint: 'Documents approved inside the selected dates.' },
  {
    key: 'targetPct',
    label: 'Words vs target',
    hint: 'Words delivered against the middle of the range each brief asked for, since a brief means "about this long". Documents whose brief set no range are left out of this column rather than scored against a number nobody wrote down.',
  },
  {
    key: 'activeMs',
    label: 'Active time',
    hint: 'Time actually spent typing. Pauses longer than two minutes are excluded, so this is writing time rather than time with the document open - the same rule the per-document work summary uses.',
  },
  {
    key: 'wpm',
    label: 'Avg WPM',
    hint: 'Words delivered divided by active writing time. Left blank below half a minute of typing, which is too little to measure a pace from.',
  },
  {
    key: 'submitsPerDoc',
    label: 'Submits / doc',
    hint: 'How many times a piece was sent for review before it was signed off, per delivered document. 1.0 means it was taken the first time it was handed over.',
  },
  {
    key: 'commentsPerDoc',
    label: 'Comments / doc',
    hint: 'Comments raised before sign-off, per delivered document. A conversation that carried on after delivery is not counted against the writer.',
  },
];

function Hint({ label, text }: { label: string; text: string }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button type="button" className="shrink-0 rounded-sm text-muted-foreground/70 hover:text-foreground focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring" aria-label={`What ${label} means`}>
          <Info className="h-3.5 w-3.5" aria-hidden />
        </button>
      </TooltipTrigger>
      <TooltipContent side="top" className="max-w-[22rem] whitespace-normal font-normal normal-case leading-snug">
        {text}
      </TooltipContent>
    </Tooltip>
  );
}

function Missing({ why }: { why: string }) {
  return (
    <span className="text-muted-foreground" title={why}>
      -
    </span>
  );
}

function Cells({ w }: { w: WriterRow }) {
  const pct = targetPct(w);
  const nothing = w.delivered === 0;
  return (
    <>
      <td className="px-2.5 py-2 text-right tabular-nums">{formatNumber(w.assigned)}</td>
      <td className="px-2.5 py-2 text-right tabular-nums">{formatNumber(w.inProgress)}</td>
      <td className="px-2.5 py-2 text-right tabular-nums">{formatNumber(w.inReview)}</td>
      <td className="border-l px-2.5 py-2 text-right tabular-nums">{formatNumber(w.delivered)}</td>
      <td className="whitespace-nowrap px-2.5 py-2 text-right tabular-nums">
        {pct === null ? (
          <Missing why={nothing ? NOTHING_DELIVERED : 'None of these briefs set a word range.'} />
        ) : (
          <>
            {formatNumber(Math.round(pct))}%
            <span className="ml-1.5 text-xs text-muted-foreground">
              {formatNumber(w.wordsAgainstTarget)} / {formatNumber(w.targetWords)}
            </span>
          </>
        )}
      </td>
      <td className="whitespace-nowrap px-2.5 py-2 text-right tabular-nums">
        {w.activeMs > 0 ? activeTime(w.activeMs) : <Missing why={nothing ? NOTHING_DELIVERED : 'No writing was recorded against these documents.'} />}
      </td>
      <td className="px-2.5 py-2 text-right tabular-nums">
        {w.wpm === null ? <Missing why={wpmMissingWhy(w)} /> : formatNumber(w.wpm)}
      </td>
      <td className="px-2.5 py-2 text-right tabular-nums">{w.submitsPerDoc === null ? <Missing why={NOTHING_DELIVERED} /> : formatOneDecimal(w.submitsPerDoc)}</td>
      <td className="px-2.5 py-2 text-right tabular-nums">{w.commentsPerDoc === null ? <Missing why={NOTHING_DELIVERED} /> : formatOneDecimal(w.commentsPerDoc)}</td>
    </>
  );
}

/** Per writer: what each holds now and what each delivered in the range; sortable, ten to a page. */
export function WriterTable({ rows, deliveredUnattributed }: { rows: WriterRow[]; deliveredUnattributed: number }) {
  const [sort, setSort] = useState<WriterSort>(INITIAL_SORT);
  const [page, setPage] = useState(0);
  const [shownFor, setShownFor] = useState({ rows, sort });
  if (shownFor.rows !== rows || shownFor.sort !== sort) {
    setShownFor({ rows, sort });
    setPage(0);
  }

  if (rows.length === 0) {
    return (
      <div className="rounded-lg border border-dashed p-6 text-center text-sm text-muted-foreground" data-testid="writer-empty">
        Nobody holds work or delivered any in these dates.
      </div>
    );
  }

  const sorted = sortWriters(rows, sort);
  const p = pageOf(sorted, page);
  const head = (c: Column, first = false) => {
    const active = sort.key === c.key;
    const hint = c.key === 'delivered' && c.hint ? c.hint + unattributedHint(deliveredUnattributed) : c.hint;
    return (
      <th
        key={c.key}
        scope="col"
        aria-sort={active ? (sort.dir === 'asc' ? 'ascending' : 'descending') : 'none'}
        className={cn('px-2.5 py-2 align-bottom font-medium', c.key === 'name' ? 'text-left' : 'text-right', first && 'border-l')}
      >
        <span className={cn('inline-flex items-end gap-1', c.key !== 'name' && 'flex-row-reverse')}>
          {hint && <Hint label={c.label} text={hint} />}
          <button
            type="button"
            className={cn(
              'inline-flex items-center gap-1 rounded-sm hover:text-foreground focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring',
              c.key === 'name' ? 'text-left' : 'text-right',
            )}
            onClick={() => setSort((s) => nextSort(s, c.key))}
          >
            {c.label}
            <ArrowUpDown className={cn('h-3.5 w-3.5 shrink-0', active ? 'opacity-100' : 'opacity-30')} aria-hidden />
          </button>
        </span>
      </th>
    );
  };

  return (
    <TooltipProvider delayDuration={150}>
      <div className="overflow-x-auto rounded-md border">
        <table className="w-full text-sm" data-testid="writer-table">
          <thead className="bg-muted/50 text-xs text-muted-foreground">
            <tr>
              <th aria-hidden />
              <th colSpan={HOLDING.length} scope="colgroup" className="px-3 pt-2 text-center font-medium">
                <span className="inline-flex items-center gap-1">
                  Holding now <Hint label="Holding now" text={HOLDING_HINT} />
                </span>
              </th>
              <th colSpan={DELIVERED.length} scope="colgroup" className="border-l px-3 pt-2 text-center font-medium">
                <span className="inline-flex items-center gap-1">
                  Delivered in this period <Hint label="Delivered in this period" text={DELIVERED_HINT} />
                </span>
              </th>
            </tr>
            <tr>
              {head({ key: 'name', label: 'Writer' })}
              {HOLDING.map((c) => head(c))}
              {DELIVERED.map((c, i) => head(c, i === 0))}
            </tr>
          </thead>
          <tbody>
            {p.rows.map((w, i) => (
              <tr key={w.userId || i} className="border-t">
                <td className="max-w-[14rem] truncate px-2.5 py-2 font-medium">{w.name}</td>
                <Cells w={w} />
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {p.pages > 1 && <Pager text={`${p.first}-${p.last} of ${sorted.length} writers`} page={p.page} pages={p.pages} onPage={setPage} />}
    </TooltipProvider>
  );
}
