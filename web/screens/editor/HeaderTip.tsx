import { cloneElement } from 'react';
import { Soon } from '@/ui/soon';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';

// A control whose feature has not landed shows disabled, with the "not available" tip instead of its own.
export function HeaderTip({ tip, soon, children }: { tip: string; soon?: boolean; children: React.ReactElement }) {
  if (soon) return <Soon side="bottom" label={tip}>{cloneElement(children, { disabled: true, 'aria-pressed': undefined })}</Soon>;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="bottom">{tip}</TooltipContent>
    </Tooltip>
  );
}
