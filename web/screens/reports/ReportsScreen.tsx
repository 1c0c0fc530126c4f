import { useState } from 'react';
import { Loader2 } from 'lucide-react';
import { DatePicker } from '@/ui/date-picker';
import { Button } from '@/ui/button';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/ui/tabs';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import { DayChart } from './DayChart';
import { DayTable } from './DayTable';
import { ReportFilter } from './ReportFilter';
import { WriterTable } from './WriterTable';
import { SERIES, defaultRange, formatNumber, isQuietDay, type Report, type ReportQuery } from './report';
import { useReport } from './useReport';

const initialQuery = (): ReportQuery => ({ ...defaultRange(), workspaces: [], writers: [], labels: [] });

function Card({ label, value, hint }: { label: string; value: number; hint: string }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <div tabIndex={0} className="rounded-lg border bg-card p-4 shadow-sm outline-none focus-visible:ring-1 focus-visible:ring-ring" data-card={label}>
          <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{label}</p>
          <p className="mt-1 text-3xl font-semibold tabular-nums" data-testid="card-value">
            {formatNumber(value)}
          </p>
        </div>
      </TooltipTrigger>
      <TooltipContent side="bottom">{hint}</TooltipContent>
    </Tooltip>
  );
}

function Cards({ totals }: { totals: NonNullable<Report['totals']> }) {
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-4" data-testid="report-cards">
      <Card label="Raised" value={totals.raised} hint="Documents created in this period." />
      <Card label="Delivered" value={totals.delivered} hint="Approved in this period." />
      <Card
        label="In progress"
        value={totals.started}
        hint={`Assigned to a writer in this period. ${formatNumber(totals.openInProgress)} are in progress right now.`}
      />
      <Card
        label="In review"
        value={totals.submitted}
        hint={`Sent for review in this period. ${formatNumber(totals.openInReview)} are waiting on a manager right now.`}
      />
    </div>
  );
}

function Daily({ daily }: { daily: Report['daily'] }) {
  if (daily.every(isQuietDay)) {
    return (
      <div className="rounded-lg border border-dashed p-6 text-center text-sm text-muted-foreground" data-testid="daily-empty">
        Nothing happened in these dates. Widen the range, or clear the filters.
      </div>
    );
  }
  return (
    <section className="rounded-lg border p-4" data-testid="daily">
      <Tabs defaultValue="chart">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <TabsList>
            <TabsTrigger value="chart">Day by day</TabsTrigger>
            <TabsTrigger value="table">By date</TabsTrigger>
          </TabsList>
          <ul className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-muted-foreground" data-testid="legend">
            {SERIES.map((s) => (
              <li key={s.key} className="inline-flex items-center gap-1.5">
                <span className={cn('h-2.5 w-2.5 rounded-sm', s.swatch)} aria-hidden />
                {s.label}
              </li>
            ))}
          </ul>
        </div>
        <TabsContent value="chart">
          <DayChart daily={daily} />
        </TabsContent>
        <TabsContent value="table">
          <DayTable daily={daily} />
        </TabsContent>
      </Tabs>
    </section>
  );
}

/** What happened across the workspaces the person runs, over a range of UTC days. */
export function ReportsScreen() {
  const [query, setQuery] = useState<ReportQuery>(initialQuery);
  const { report, loading, error } = useReport(query);
  const set = (part: Partial<ReportQuery>) => setQuery((q) => ({ ...q, ...part }));
  // A start after the end would ask for nothing: the end follows the start.
  const setFrom = (from: string) => setQuery((q) => ({ ...q, from, to: from && q.to && q.to < from ? from : q.to }));

  let body: JSX.Element;
  if (loading && !report) {
    body = (
      <p className="flex items-center justify-center gap-2 py-16 text-sm text-muted-foreground" data-testid="report-loading">
        <Loader2 className="h-4 w-4 animate-spin" aria-hidden /> Reading the report…
      </p>
    );
  } else if (report?.totals) {
    body = (
      <div className="space-y-6">
        <Cards totals={report.totals} />
        <Daily daily={report.daily} />
        <section className="space-y-3">
          <h2 className="text-base font-semibold tracking-tight">By writer</h2>
          <WriterTable rows={report.byWriter} deliveredUnattributed={report.deliveredUnattributed} />
        </section>
        {report.range && (
          <p className="text-xs text-muted-foreground" data-testid="report-range">
            {report.range.from.slice(0, 10)} to {report.range.to.slice(0, 10)}, UTC.
          </p>
        )}
      </div>
    );
  } else {
    body = (
      <div className="rounded-lg border border-dashed p-10 text-center text-sm text-muted-foreground" data-testid="report-empty">
        {!report || report.workspaces.length === 0
          ? 'Nothing to report on yet - you are not an admin or an editor of any workspace.'
          : 'No workspaces are selected. Choose at least one above.'}
      </div>
    );
  }

  return (
    <TooltipProvider delayDuration={300}>
      <div className="scroll-slim min-h-0 flex-1 overflow-y-auto" data-testid="reports-screen">
        <div className="mx-auto max-w-[1400px] space-y-5 px-6 pb-10 pt-5">
          <header>
            <h1 className="flex items-center gap-2 text-xl font-semibold tracking-tight">
              Reports
              {loading && <Loader2 className="h-4 w-4 animate-spin text-muted-foreground" aria-label="Loading" data-testid="report-spinner" />}
            </h1>
            <p className="mt-0.5 text-sm text-muted-foreground">Across every workspace you run. Dates are UTC.</p>
          </header>
          <div className="flex flex-wrap items-end gap-3" data-testid="report-filters">
            <div className="flex w-44 flex-col gap-1.5">
              <span className="text-xs font-medium text-muted-foreground">From</span>
              <DatePicker value={query.from} onChange={setFrom} aria-label="Report starts" />
            </div>
            <div className="flex w-44 flex-col gap-1.5">
              <span className="text-xs font-medium text-muted-foreground">To</span>
              <DatePicker value={query.to} onChange={(to) => set({ to })} min={query.from || undefined} aria-label="Report ends" />
            </div>
            <ReportFilter
              label="Workspaces"
              allText="All you run"
              emptyText="None you run"
              options={report?.workspaces ?? []}
              chosen={query.workspaces}
              onChange={(workspaces) => set({ workspaces })}
            />
            <ReportFilter
              label="Writers"
              allText="Anyone"
              emptyText="Nobody yet"
              options={report?.people ?? []}
              chosen={query.writers}
              onChange={(writers) => set({ writers })}
            />
            <ReportFilter
              label="Labels"
              allText="All"
              emptyText="None yet"
              options={report?.labels ?? []}
              chosen={query.labels}
              onChange={(labels) => set({ labels })}
            />
            <Button variant="ghost" size="sm" className="h-9" onClick={() => setQuery(initialQuery())}>
              Reset
            </Button>
          </div>
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
          {body}
        </div>
      </div>
    </TooltipProvider>
  );
}
