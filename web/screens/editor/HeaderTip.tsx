import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';

// A header control with its tip below it.
export function HeaderTip({ tip, children }: { tip: string; children: React.ReactElement }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="bottom">{tip}</TooltipContent>
    </Tooltip>
  );
}
