import { useEffect, useRef, useState } from 'react';
import { Check, Plus } from 'lucide-react';
import { cn } from '@/ui/cn';
import { checklistView } from './checklist';

/** How far a new password meets the password rules. */
export function PasswordChecklist({ value, show }: { value: string; show: boolean }) {
  const view = checklistView(value);
  const metIds = view.rows.filter((r) => r.met).map((r) => r.id).join(',');
  const previous = useRef<Set<string>>(new Set(view.rows.filter((r) => r.met).map((r) => r.id)));
  const [popping, setPopping] = useState<Set<string>>(new Set());

  useEffect(() => {
    const now = new Set(metIds ? metIds.split(',') : []);
    const turned = [...now].filter((id) => !previous.current.has(id));
    previous.current = now;
    if (turned.length === 0) return;
    setPopping((p) => new Set([...p, ...turned]));
    const timer = setTimeout(() => {
      setPopping((p) => new Set([...p].filter((id) => !turned.includes(id))));
    }, 300);
    return () => clearTimeout(timer);
  }, [metIds]);

  if (!show) return null;
  const required = view.rows.filter((r) => !r.optional);
  const optional = view.rows.filter((r) => r.optional);

  return (
    <div aria-live="polite" className="rounded-md border bg-muted/40 px-3 py-2.5" data-testid="password-checklist">
      <div className="flex items-center gap-3">
        <div className="h-1 flex-1 overflow-hidden rounded-full bg-border">
          <div
            data-testid="checklist-bar"
            className={cn(
              'h-full rounded-full transition-[width,background-color] duration-300',
              view.tone === 'success' ? 'bg-success' : view.tone === 'warning' ? 'bg-warning' : 'bg-muted-foreground/40',
            )}
            style={{ width: `${view.fill}%` }}
          />
        </div>
        <span
          data-testid="checklist-status"
          className={cn('text-xs font-medium tabular-nums', view.complete ? 'text-success' : 'text-muted-foreground')}
        >
          {view.status}
        </span>
      </div>
      <ul className="mt-2 space-y-1">
        {required.map((r, i) => (
          <Row key={r.id} label={r.label} met={r.met} optional={false} pop={popping.has(r.id)} index={i} />
        ))}
      </ul>
      <div className="my-2 h-px bg-border" />
      <ul>
        {optional.map((r, i) => (
          <Row key={r.id} label={r.label} met={r.met} optional pop={popping.has(r.id)} index={required.length + i} />
        ))}
      </ul>
    </div>
  );
}

function Row({ label, met, optional, pop, index }: { label: string; met: boolean; optional: boolean; pop: boolean; index: number }) {
  return (
    <li
      className={cn('flex animate-rule-in items-center gap-2', optional ? 'text-[11px]' : 'text-xs', met ? 'text-foreground' : 'text-muted-foreground')}
      style={{ animationDelay: `${index * 35}ms` }}
      data-met={met}
    >
      <span
        className={cn(
          'flex h-3.5 w-3.5 shrink-0 items-center justify-center rounded-full',
          met && !optional && 'bg-success text-success-foreground',
          met && optional && 'text-success',
          !met && !optional && 'border border-muted-foreground/50',
          !met && optional && 'text-muted-foreground',
          pop && 'animate-tick-pop',
        )}
        aria-hidden
      >
        {met ? <Check className="h-2.5 w-2.5" strokeWidth={3} /> : optional ? <Plus className="h-3 w-3" /> : null}
      </span>
      <span>
        {label}
        {optional && <span className="text-muted-foreground"> (optional)</span>}
      </span>
      <span className="sr-only">{met ? ' (met)' : ' (not yet)'}</span>
    </li>
  );
}
