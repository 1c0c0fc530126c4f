import * as React from 'react';
import { Button } from './button';
import { cn } from './cn';
import { Tooltip, TooltipContent, TooltipTrigger } from './tooltip';

// Controls over an editor keep its focus and selection.
export const keepEditorFocus = (e: React.MouseEvent) => e.preventDefault();

export function ToolbarTip({ label, shortcut, children }: { label: string; shortcut?: string; children: React.ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="bottom" className="flex items-center gap-2">
        <span>{label}</span>
        {shortcut ? <span className="text-[11px] opacity-60">{shortcut}</span> : null}
      </TooltipContent>
    </Tooltip>
  );
}

export interface ToolbarButtonProps extends React.ButtonHTMLAttributes<HTMLButtonElement> {
  label: string;
  active?: boolean;
}

export const ToolbarIconButton = React.forwardRef<HTMLButtonElement, ToolbarButtonProps>(
  ({ label, active, className, onMouseDown, ...props }, ref) => (
    <Button
      ref={ref}
      type="button"
      variant="ghost"
      size="icon"
      aria-label={label}
      aria-pressed={active === undefined ? undefined : active}
      data-active={active ? 'true' : undefined}
      className={cn('h-8 w-8 shrink-0 text-foreground/80', active && 'bg-accent text-accent-foreground', className)}
      onMouseDown={(e) => {
        keepEditorFocus(e);
        onMouseDown?.(e);
      }}
      {...props}
    />
  ),
);
ToolbarIconButton.displayName = 'ToolbarIconButton';

export function ToolbarButton({ shortcut, ...props }: ToolbarButtonProps & { shortcut?: string }) {
  return (
    <ToolbarTip label={props.label} shortcut={shortcut}>
      <ToolbarIconButton {...props} />
    </ToolbarTip>
  );
}

export function ToolbarSeparator() {
  return <span role="separator" aria-orientation="vertical" className="mx-1 h-5 w-px shrink-0 bg-border" />;
}
