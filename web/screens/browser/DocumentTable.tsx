import * as React from 'react';
import { FileText, Loader2, MessageSquare, ScanSearch, Settings2, Trash2 } from 'lucide-react';
import { formatTargetWords, hexColourOr } from '@/contract';
import { Button } from '@/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import { returnFocus, spotOf, type FocusSpot } from '@/ui/focus-fallback';
import { DeadlineIndicator } from '../workflow/DeadlineIndicator';
import { StatusBadge } from '../workflow/StatusBadge';
import { threadsCount, threadsTitle, writerOf, writerTooltip, type DocumentEntry, type Label } from './listing';

function LabelChip({ label }: { label: Label }) {
  // a label colour from the server is used only when it is a plain hex colour
  const colour = hexColourOr(label.color, undefined);
  return (
    <span
      className="inline-flex max-w-[10rem] items-center truncate rounded border px-1.5 py-px text-[11px] font-medium leading-4"
      style={colour ? { borderColor: colour, color: colour } : undefined}
    >
      {label.name}
    </span>
  );
}

function rowAction(label: string, icon: JSX.Element, onClick: () => void) {
  const button = (
    <Button
      variant="ghost"
      size="icon"
      aria-label={label}
      className="h-7 w-7 text-muted-foreground opacity-60 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100"
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
    >
      {icon}
    </Button>
  );
  return (
    <Tooltip>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

interface HeldFocus {
  el: Element;
  spot: FocusSpot;
  row: string;
  // the row's control that had it, by its name; null for the row itself
  control: string | null;
}

function controlIn(row: Element, control: string | null): HTMLElement | null {
  if (control === null) return row as HTMLElement;
  return Array.from(row.querySelectorAll<HTMLElement>('[aria-label]')).find((el) => el.getAttribute('aria-label') === control) ?? null;
}

// A row that leaves the list (moved to the bin, gone in a reload) hands the focus
// it held to the same control of the row now in its place, or of the row before
// it when it was the last; the row itself when that one lacks the control.
function useRowFocus(documents: DocumentEntry[], body: React.RefObject<HTMLTableSectionElement>) {
  const held = React.useRef<HeldFocus | null>(null);
  const order = React.useRef<string[]>([]);
  React.useLayoutEffect(() => {
    const before = order.current;
    order.current = documents.map((d) => d.id);
    const last = held.current;
    if (!last || last.el.isConnected) return;
    held.current = null;
    const active = last.el.ownerDocument.activeElement;
    if (active && active !== last.el.ownerDocument.body) return;
    const now = new Set(order.current);
    const at = before.indexOf(last.row);
    const candidates = [last.row, ...before.slice(at + 1), ...before.slice(0, Math.max(at, 0)).reverse()];
    const id = candidates.find((c) => now.has(c));
    const row = id === undefined ? null : Array.from(body.current?.rows ?? []).find((r) => r.getAttribute('data-doc-id') === id);
    const target = row ? (controlIn(row, last.control) ?? (row as HTMLElement)) : null;
    target?.focus();
    if (target && target.ownerDocument.activeElement === target) return;
    returnFocus(null, last.spot);
  }, [documents, body]);
  return React.useCallback((event: React.FocusEvent) => {
    const row = event.target.closest('tr[data-doc-id]');
    const id = row?.getAttribute('data-doc-id');
    held.current =
      row && id != null && event.currentTarget.contains(event.target)
        ? { el: event.target, spot: spotOf(event.target), row: id, control: event.target === row ? null : event.target.getAttribute('aria-label') }
        : null;
  }, []);
}

export function DocumentTable({
  documents,
  manager,
  mayDelete,
  onOpen,
  onReview,
  onSettings,
  onBin,
  hasMore,
  left,
  loadingMore,
  onLoadMore,
}: {
  documents: DocumentEntry[];
  manager: boolean;
  mayDelete: boolean;
  onOpen: (id: string) => void;
  onReview: (id: string, title: string) => void;
  onSettings: (doc: DocumentEntry) => void;
  onBin: (doc: DocumentEntry) => void;
  hasMore: boolean;
  left: number;
  loadingMore: boolean;
  onLoadMore: () => void;
}) {
  const body = React.useRef<HTMLTableSectionElement>(null);
  const keepFocus = useRowFocus(documents, body);
  return (
    <div className="pb-6">
      <table className="w-full min-w-[780px] border-separate border-spacing-0 text-sm" data-testid="document-table" onFocus={keepFocus}>
        <thead>
          <tr className="text-left text-xs font-medium text-muted-foreground">
            {['Document', 'Status', 'Writer', 'Timeline', 'Words'].map((h) => (
              <th key={h} className="sticky top-0 z-10 border-b bg-background px-3 py-2 font-medium first:pl-6">
                {h}
              </th>
            ))}
            <th className="sticky top-0 z-10 border-b bg-background px-3 py-2 pr-6">
              <span className="sr-only">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody ref={body}>
          {documents.map((doc) => {
            const writer = writerOf(doc);
            const target = formatTargetWords(doc.brief?.targetWords);
            return (
              <tr
                key={doc.id}
                data-doc-id={doc.id}
                tabIndex={0}
                className="group cursor-pointer outline-none transition-colors hover:bg-muted/60 focus-visible:bg-muted/60"
                onClick={() => onOpen(doc.id)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter' && e.target === e.currentTarget) onOpen(doc.id);
                }}
              >
                <td className="border-b px-3 py-2.5 pl-6 align-middle">
                  <div className="flex min-w-0 items-start gap-2.5">
                    <FileText className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
                    <div className="min-w-0">
                      <div className="flex min-w-0 items-baseline gap-1.5">
                        {doc.number != null && <span className="shrink-0 text-xs tabular-nums text-muted-foreground">#{doc.number}</span>}
                        <span className="truncate font-medium" data-testid="doc-title">{doc.title}</span>
                      </div>
                      <div className="mt-1 flex flex-wrap gap-1">
                        {doc.labels.length > 0 ? (
                          doc.labels.map((l) => <LabelChip key={l.id} label={l} />)
                        ) : (
                          <span className="text-xs text-muted-foreground">Uncategorised</span>
                        )}
                      </div>
                    </div>
                  </div>
                </td>
                <td className="border-b px-3 py-2.5 align-middle">
                  <StatusBadge status={doc.status} />
                </td>
                <td className="border-b px-3 py-2.5 align-middle">
                  <Tooltip>
                    <TooltipTrigger asChild>
                      <span className={cn('inline-block max-w-[11rem] truncate', !writer && 'text-muted-foreground')} data-testid="doc-writer">
                        {writer ? writer.name : 'Unassigned'}
                      </span>
                    </TooltipTrigger>
                    <TooltipContent>{writerTooltip(doc)}</TooltipContent>
                  </Tooltip>
                </td>
                <td className="border-b px-3 py-2.5 align-middle">
                  <DeadlineIndicator startAt={doc.startAt} dueAt={doc.dueAt} done={doc.status === 'approved'} />
                </td>
                <td className="whitespace-nowrap border-b px-3 py-2.5 align-middle tabular-nums" data-testid="doc-words">
                  {(doc.wordCount ?? 0).toLocaleString()}
                  {target !== undefined && <span className="text-muted-foreground"> / {target}</span>}
                </td>
                <td className="border-b px-3 py-2.5 pr-6 align-middle">
                  <div className="flex items-center justify-end gap-0.5">
                    {doc.openThreads > 0 && (
                      <Tooltip>
                        <TooltipTrigger asChild>
                          <span className="mr-1 inline-flex items-center gap-0.5 text-muted-foreground" aria-label={threadsTitle(doc.openThreads)} data-testid="doc-threads">
                            <MessageSquare className="h-3.5 w-3.5" aria-hidden />
                            <span className="text-[11px] font-semibold tabular-nums text-primary">{threadsCount(doc.openThreads)}</span>
                          </span>
                        </TooltipTrigger>
                        <TooltipContent>{threadsTitle(doc.openThreads)}</TooltipContent>
                      </Tooltip>
                    )}
                    {manager && (
                      <>
                        {rowAction('Document settings', <Settings2 />, () => onSettings(doc))}
                        {rowAction('Review how this was written', <ScanSearch />, () => onReview(doc.id, doc.title))}
                        {mayDelete && rowAction('Move to the bin', <Trash2 />, () => onBin(doc))}
                      </>
                    )}
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {hasMore && (
        <div className="flex items-center justify-center gap-2 pt-4">
          <Button variant="outline" size="sm" busy={loadingMore} onClick={onLoadMore}>
            {loadingMore && <Loader2 className="animate-spin" aria-hidden />}
            Load more
          </Button>
          <span className="text-sm text-muted-foreground">({left} left)</span>
        </div>
      )}
    </div>
  );
}
