import { Calendar } from 'lucide-react';
import { cn } from '@/ui/cn';
import { computeDeadline } from './deadline';

export function DeadlineIndicator({
  startAt,
  dueAt,
  done,
  now,
}: {
  startAt?: string | number | null;
  dueAt?: string | number | null;
  done: boolean;
  now?: number;
}) {
  const d = computeDeadline(startAt, dueAt, done, now);
  if (dueAt == null || dueAt === '') return <span className="text-xs text-muted-foreground">{d.text}</span>;
  return (
    <div className="flex min-w-[7rem] flex-col gap-1" data-overdue={d.overdue}>
      <span
        className={cn(
          'inline-flex items-center gap-1.5 whitespace-nowrap text-xs',
          d.overdue ? 'font-medium text-destructive' : 'text-muted-foreground',
        )}
      >
        <Calendar className="h-3.5 w-3.5 shrink-0" aria-hidden />
        {d.text}
      </span>
      {d.bar != null && (
        <div className="h-1 w-full max-w-[8rem] overflow-hidden rounded-full bg-secondary" aria-hidden>
          <div
            className={cn('h-full rounded-full', d.overdue ? 'bg-destructive' : 'bg-primary')}
            style={{ width: `${d.bar}%` }}
          />
        </div>
      )}
    </div>
  );
}
