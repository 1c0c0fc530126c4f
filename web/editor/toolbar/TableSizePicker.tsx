import { useState } from 'react';
import { cn } from '@/ui/cn';
import { keepEditorFocus } from '@/ui/toolbar-button';

const maxSize = 8;

export function TableSizePicker({ onPick }: { onPick: (rows: number, columns: number) => void }) {
  const [marked, setMarked] = useState({ rows: 0, columns: 0 });
  const [grid, setGrid] = useState({ rows: 5, columns: 5 });

  const point = (rows: number, columns: number) => {
    setMarked({ rows, columns });
    setGrid((g) => ({
      rows: Math.min(maxSize, Math.max(g.rows, rows + 1)),
      columns: Math.min(maxSize, Math.max(g.columns, columns + 1)),
    }));
  };

  return (
    <div className="grid gap-1.5" data-table-picker>
      <div className="text-xs font-medium text-muted-foreground" data-table-caption>
        {marked.rows && marked.columns ? `${marked.rows} × ${marked.columns}` : 'Insert table'}
      </div>
      <div
        role="grid"
        className="grid w-max gap-[3px]"
        style={{ gridTemplateColumns: `repeat(${grid.columns}, 16px)` }}
        onMouseLeave={() => setMarked({ rows: 0, columns: 0 })}
      >
        {Array.from({ length: grid.rows }, (_, r) =>
          Array.from({ length: grid.columns }, (_, c) => {
            const on = r < marked.rows && c < marked.columns;
            return (
              <button
                key={`${r}-${c}`}
                type="button"
                aria-label={`${r + 1} by ${c + 1}`}
                data-on={on ? 'true' : undefined}
                onMouseDown={keepEditorFocus}
                onMouseEnter={() => point(r + 1, c + 1)}
                onFocus={() => point(r + 1, c + 1)}
                onClick={() => onPick(r + 1, c + 1)}
                className={cn(
                  'h-4 w-4 rounded-[3px] border transition-colors',
                  on ? 'border-primary bg-primary/40' : 'border-border bg-background hover:border-primary/60',
                )}
              />
            );
          }),
        )}
      </div>
    </div>
  );
}
