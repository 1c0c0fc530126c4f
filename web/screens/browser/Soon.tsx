import type { ReactElement } from 'react';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';

export const SOON_TEXT = 'Not available in this version yet';

/**
 * A control whose screen is not part of this version: shown where it belongs,
 * disabled, with a tooltip saying so. The wrapper takes the pointer and the
 * focus because a disabled button gets neither.
 */
export function Soon({ children, label, className }: { children: ReactElement; label?: string; className?: string }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span tabIndex={0} className={className ?? 'inline-flex'} data-soon aria-label={label ? `${label}: ${SOON_TEXT}` : SOON_TEXT}>
          {children}
        </span>
      </TooltipTrigger>
      <TooltipContent>{SOON_TEXT}</TooltipContent>
    </Tooltip>
  );
}
