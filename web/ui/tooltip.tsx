import * as React from 'react';
import * as TooltipPrimitive from '@radix-ui/react-tooltip';
import { cn } from './cn';

export const TooltipProvider = TooltipPrimitive.Provider;
export const Tooltip = TooltipPrimitive.Root;
export const TooltipTrigger = TooltipPrimitive.Trigger;

// The Escape keys a tooltip took as the top layer: a tip shown on focus only
// hides with them, and the dialog holding the focus still closes (see dialog.tsx).
const tooltipEscapes = new WeakSet<Event>();
export const tookByTooltip = (event: Event) => tooltipEscapes.has(event);

export const TooltipContent = React.forwardRef<
  React.ElementRef<typeof TooltipPrimitive.Content>,
  React.ComponentPropsWithoutRef<typeof TooltipPrimitive.Content>
>(({ className, sideOffset = 4, onEscapeKeyDown, ...props }, ref) => (
  <TooltipPrimitive.Portal>
    <TooltipPrimitive.Content
      ref={ref}
      sideOffset={sideOffset}
      onEscapeKeyDown={(e) => {
        tooltipEscapes.add(e);
        onEscapeKeyDown?.(e);
      }}
      className={cn(
        'z-50 max-w-xs overflow-hidden rounded-md bg-primary px-2.5 py-1.5 text-xs text-primary-foreground shadow-md data-[state=delayed-open]:animate-fade-in data-[state=instant-open]:animate-fade-in',
        className,
      )}
      {...props}
    />
  </TooltipPrimitive.Portal>
));
TooltipContent.displayName = TooltipPrimitive.Content.displayName;
