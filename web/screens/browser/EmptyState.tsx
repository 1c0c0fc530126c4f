import type { ReactNode } from 'react';
import { cn } from '@/ui/cn';

/** The centred placeholder of an empty list. */
export function EmptyState({ title, text, icon, className }: { title: string; text: string; icon?: ReactNode; className?: string }) {
  return (
    <div className={cn('flex flex-1 flex-col items-center justify-center px-6 py-16 text-center', className)} data-testid="empty-state">
      {icon && <div className="mb-3 text-muted-foreground/60">{icon}</div>}
      <p className="font-medium">{title}</p>
      <p className="mt-1 max-w-sm text-sm text-muted-foreground">{text}</p>
    </div>
  );
}
