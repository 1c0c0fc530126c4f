import type { ReactElement, SyntheticEvent } from 'react';
import { Tooltip, TooltipContent, TooltipTrigger } from './tooltip';

export const SOON_TEXT = 'Not available in this version yet';

// A click on the dead control must not reach the row or the menu around it.
const swallow = (e: SyntheticEvent) => {
  e.preventDefault();
  e.stopPropagation();
};

/**
 * A control whose screen is not part of this version: shown where it belongs,
 * disabled, with a tooltip saying so. The wrapper takes the pointer, because a
 * disabled button gets none, but no tab stop: there is nothing to do there.
 */
export function Soon({
  children,
  label,
  className,
  side,
}: {
  children: ReactElement;
  label?: string;
  className?: string;
  side?: 'top' | 'right' | 'bottom' | 'left';
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span
          className={className ?? 'inline-flex'}
          data-soon={label ?? ''}
          aria-label={label ? `${label}: ${SOON_TEXT}` : SOON_TEXT}
          onClick={swallow}
          onDoubleClick={swallow}
          onPointerDown={swallow}
          onMouseDown={swallow}
        >
          {children}
        </span>
      </TooltipTrigger>
      <TooltipContent side={side}>{SOON_TEXT}</TooltipContent>
    </Tooltip>
  );
}
