import { Button } from '@/ui/button';

/** "Previous", the page number of the pages, "Next", after a line saying what the page holds. */
export function Pager({ text, page, pages, onPage }: { text: string; page: number; pages: number; onPage: (page: number) => void }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 px-1 pt-3 text-xs text-muted-foreground" data-testid="pager">
      <span data-testid="pager-text">{text}</span>
      <div className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={page === 0} onClick={() => onPage(page - 1)}>
          Previous
        </Button>
        <span className="tabular-nums" data-testid="pager-page">
          {page + 1} / {pages}
        </span>
        <Button variant="outline" size="sm" disabled={page >= pages - 1} onClick={() => onPage(page + 1)}>
          Next
        </Button>
      </div>
    </div>
  );
}
