import { Badge } from '@/ui/badge';
import { cn } from '@/ui/cn';
import { isKnownStatus, statusLabels, statusVariants } from './statusLabels';

export function StatusBadge({ status, className }: { status: string; className?: string }) {
  const known = isKnownStatus(status);
  return (
    <Badge variant={known ? statusVariants[status] : 'outline'} className={cn('whitespace-nowrap', className)} data-doc-status={status}>
      {known ? statusLabels[status] : status}
    </Badge>
  );
}
