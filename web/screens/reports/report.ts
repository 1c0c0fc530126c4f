// The report answer as the screen reads it, and the pure rules of the screen:
// the query, the day range, number, day and time texts, sorting and paging.
import { todayUtc, utcDayEnd, utcDayStart } from '@/services/days';

export const SERIES = [
  { key: 'raised', label: 'Raised', fill: 'fill-muted-foreground', swatch: 'bg-muted-foreground' },
  { key: 'started', label: 'In progress', fill: 'fill-primary', swatch: 'bg-primary' },
  { key: 'submitted', label: 'In review', fill: 'fill-warning', swatch: 'bg-warning' },
  { key: 'delivered', label: 'Delivered', fill: 'fill-success', swatch: 'bg-success' },
] as const;
export type SeriesKey = (typeof SERIES)[number]['key'];

export interface DayRow {
  day: string;
  raised: number;
  started: number;
  submitted: number;
  delivered: number;
}

export interface WriterRow {
  userId: string;
  name: string;
  assigned: number;
  inProgress: number;
  inReview: number;
  delivered: number;
  wordsAgainstTarget: number;
  targetWords: number;
  activeMs: number;
  wpm: number | null;
  submitsPerDoc: number | null;
  commentsPerDoc: number | null;
}

export interface FilterOption {
  id: string;
  name: string;
  color?: string;
}

export interface Report {
  range: { from: string; to: string } | null;
  totals: { raised: number; started: number; submitted: number; delivered: number; openInProgress: number; openInReview: number } | null;
  daily: DayRow[];
  workspaces: FilterOption[];
  people: FilterOption[];
  labels: FilterOption[];
  byWriter: WriterRow[];
  deliveredUnattributed: number;
}

export interface ReportQuery {
  from: string;
  to: string;
  workspaces: string[];
  writers: string[];
  labels: string[];
}

// ---- the query -----------------------------------------------------------

const DAY_MS = 86_400_000;

/** The starting range: the 30 UTC days ending today. */
export function defaultRange(now: Date = new Date()): { from: string; to: string } {
  return { from: todayUtc(new Date(now.getTime() - 29 * DAY_MS)), to: todayUtc(now) };
}

/** The path of the report request: only the parts that are set, in a fixed order. */
export function reportPath(q: ReportQuery): string {
  const params = new URLSearchParams();
  if (q.from) params.set('from', utcDayStart(q.from));
  if (q.to) params.set('to', utcDayEnd(q.to));
  if (q.workspaces.length) params.set('workspaces', q.workspaces.join(','));
  if (q.writers.length) params.set('writers', q.writers.join(','));
  if (q.labels.length) params.set('labels', q.labels.join(','));
  const text = params.toString();
  return text ? `/reports?${text}` : '/reports';
}

// ---- reading the answer --------------------------------------------------

// The answer is outside input: bounded lists, plain texts and finite counts only.
const MAX_DAYS = 4000;
const MAX_ROWS = 5000;
const MAX_OPTIONS = 2000;
const MAX_TEXT = 300;
const COLOUR = /^#[0-9a-fA-F]{3}(?:[0-9a-fA-F]{3})?$/;
const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

type Loose = Record<string, unknown>;
const obj = (v: unknown): Loose | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Loose) : null);
const list = (v: unknown, max: number): unknown[] => (Array.isArray(v) ? v.slice(0, max) : []);
const str = (v: unknown): string => (typeof v === 'string' ? v.slice(0, MAX_TEXT) : typeof v === 'number' ? String(v) : '');
const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
const numOrNull = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** Only a hex colour may reach a style; anything else draws no dot. */
export const safeColour = (v: unknown): string | undefined => (typeof v === 'string' && COLOUR.test(v) ? v : undefined);

function options(v: unknown, idKey: string): FilterOption[] {
  const out: FilterOption[] = [];
  const seen = new Set<string>();
  for (const item of list(v, MAX_OPTIONS)) {
    const o = obj(item);
    const id = o ? str(o[idKey]) : '';
    if (!o || !id || seen.has(id)) continue;
    seen.add(id);
    out.push({ id, name: str(o.name), color: safeColour(o.color) });
  }
  return out;
}

export function readReport(raw: unknown): Report {
  const r = obj(raw) ?? {};
  const range = obj(r.range);
  const totals = obj(r.totals);
  return {
    range: range && typeof range.from === 'string' && typeof range.to === 'string' ? { from: str(range.from), to: str(range.to) } : null,
    totals: totals
      ? {
          raised: count(totals.raised),
          started: count(totals.started),
          submitted: count(totals.submitted),
          delivered: count(totals.delivered),
          openInProgress: count(totals.openInProgress),
          openInReview: count(totals.openInReview),
        }
      : null,
    daily: list(r.daily, MAX_DAYS)
      .map(obj)
      .filter((d): d is Loose => !!d && typeof d.day === 'string' && DAY_TEXT.test(d.day))
      .map((d) => ({ day: d.day as string, raised: count(d.raised), started: count(d.started), submitted: count(d.submitted), delivered: count(d.delivered) })),
    workspaces: options(r.workspaces, 'id'),
    people: options(r.people, 'userId'),
    labels: options(r.labels, 'id'),
    byWriter: list(r.byWriter, MAX_ROWS)
      .map(obj)
      .filter((w): w is Loose => !!w)
      .map((w) => ({
        userId: str(w.userId),
        name: str(w.name),
        assigned: count(w.assigned),
        inProgress: count(w.inProgress),
        inReview: count(w.inReview),
        delivered: count(w.delivered),
        wordsAgainstTarget: count(w.wordsAgainstTarget),
        targetWords: count(w.targetWords),
        activeMs: numOrNull(w.activeMs) ?? 0,
        wpm: numOrNull(w.wpm),
        submitsPerDoc: numOrNull(w.submitsPerDoc),
        commentsPerDoc: numOrNull(w.commentsPerDoc),
      })),
    deliveredUnattributed: count(r.deliveredUnattributed),
  };
}

// ---- texts ---------------------------------------------------------------

export const formatNumber = (n: number, locale?: string) => new Intl.NumberFormat(locale).format(n);
export const formatOneDecimal = (n: number, locale?: string) =>
  new Intl.NumberFormat(locale, { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(n);

/** The day of the month and the short month name, read in UTC. */
export function dayLabel(day: string, locale?: string): string {
  const t = Date.parse(`${day}T00:00:00.000Z`);
  if (Number.isNaN(t)) return day;
  return new Date(t).toLocaleDateString(locale, { day: 'numeric', month: 'short', timeZone: 'UTC' });
}

export function activeTime(ms: number): string {
  if (!(ms > 0)) return '0m';
  const m = Math.round(ms / 60_000);
  if (m < 1) return `${Math.max(1, Math.round(ms / 1000))}s`;
  if (m < 60) return `${m}m`;
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}

/** Words delivered against the briefs' targets, as a percentage; null without a target. */
// Why a writer shows no pace: the hint about too little typing only where some typing was recorded.
export function wpmMissingWhy(w: Pick<WriterRow, 'delivered' | 'activeMs'>): string {
  if (w.delivered === 0) return 'Nothing delivered in this period.';
  if (!(w.activeMs > 0)) return 'No writing was recorded against these documents.';
  return 'Under half a minute of recorded typing - too little to measure a pace from.';
}

export const targetPct = (w: Pick<WriterRow, 'wordsAgainstTarget' | 'targetWords'>): number | null =>
  w.targetWords > 0 ? (w.wordsAgainstTarget / w.targetWords) * 100 : null;

/** Which columns of the chart carry a day label: every k-th from the first, and the last. */
export function labelledDays(n: number): boolean[] {
  const k = Math.max(1, Math.ceil(n / 10));
  return Array.from({ length: n }, (_, i) => i % k === 0 || i === n - 1);
}

export const isQuietDay = (d: DayRow) => d.raised === 0 && d.started === 0 && d.submitted === 0 && d.delivered === 0;

export function dayTotals(daily: DayRow[]): Record<SeriesKey, number> {
  const sum = { raised: 0, started: 0, submitted: 0, delivered: 0 };
  for (const d of daily) for (const s of SERIES) sum[s.key] += d[s.key];
  return sum;
}

export function unattributedHint(u: number): string {
  if (!(u > 0)) return '';
  return ` ${u} further deliver${u === 1 ? 'y is' : 'ies are'} not in this table: work keeps its delivery date when it is sent back for changes, and if the writer was taken off it there is nobody left to credit. The Delivered card above counts those; these rows cannot.`;
}

// ---- paging --------------------------------------------------------------

export const PAGE_SIZE = 10;

export function pageOf<T>(rows: T[], page: number, size = PAGE_SIZE) {
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const p = Math.min(Math.max(0, page), pages - 1);
  const first = p * size;
  return { page: p, pages, rows: rows.slice(first, first + size), first: first + 1, last: Math.min(rows.length, first + size) };
}

// ---- sorting the writers ---------------------------------------------------

export type WriterSortKey = 'name' | 'assigned' | 'inProgress' | 'inReview' | 'delivered' | 'targetPct' | 'activeMs' | 'wpm' | 'submitsPerDoc' | 'commentsPerDoc';
export interface WriterSort {
  key: WriterSortKey;
  dir: 'asc' | 'desc';
}
export const INITIAL_SORT: WriterSort = { key: 'delivered', dir: 'desc' };

/** Clicking the sorted column reverses it; another starts "Writer" A to Z and numbers largest first. */
export function nextSort(current: WriterSort, key: WriterSortKey): WriterSort {
  if (current.key === key) return { key, dir: current.dir === 'asc' ? 'desc' : 'asc' };
  return { key, dir: key === 'name' ? 'asc' : 'desc' };
}

function sortValue(w: WriterRow, key: WriterSortKey): string | number | null {
  if (key === 'name') return w.name.toLowerCase();
  if (key === 'targetPct') return targetPct(w);
  return w[key];
}

/** Sorted rows; rows without a value go last either way, and ties keep the server's order. */
export function sortWriters(rows: WriterRow[], sort: WriterSort, locale?: string): WriterRow[] {
  const collator = new Intl.Collator(locale);
  const sign = sort.dir === 'asc' ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index, value: sortValue(row, sort.key) }))
    .sort((a, b) => {
      if (a.value === null || b.value === null) {
        if (a.value === b.value) return a.index - b.index;
        return a.value === null ? 1 : -1;
      }
      const c = typeof a.value === 'string' ? collator.compare(a.value, b.value as string) : (a.value as number) - (b.value as number);
      return c !== 0 ? sign * c : a.index - b.index;
    })
    .map((x) => x.row);
}
