import * as React from 'react';
import { cn } from './cn';
import { inputClasses } from './input';

export interface AutoTextareaProps extends React.TextareaHTMLAttributes<HTMLTextAreaElement> {
  minRows?: number;
  maxRows?: number;
}

function px(value: string): number {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

// Grows with its text between minRows and maxRows, then scrolls.
export function fitTextarea(el: HTMLTextAreaElement, minRows: number, maxRows: number): void {
  const style = window.getComputedStyle(el);
  const parsed = parseFloat(style.lineHeight);
  const lineHeight = Number.isFinite(parsed) ? parsed : 20;
  const padding = px(style.paddingTop) + px(style.paddingBottom);
  const border = px(style.borderTopWidth) + px(style.borderBottomWidth);
  el.style.height = 'auto';
  const content = el.scrollHeight + border;
  const least = lineHeight * minRows + padding + border;
  const greatest = lineHeight * maxRows + padding + border;
  el.style.height = `${Math.min(Math.max(content, least), greatest)}px`;
  el.style.overflowY = content > greatest ? 'auto' : 'hidden';
}

export const AutoTextarea = React.forwardRef<HTMLTextAreaElement, AutoTextareaProps>(
  ({ minRows = 1, maxRows = 14, className, onChange, value, ...props }, ref) => {
    const inner = React.useRef<HTMLTextAreaElement | null>(null);
    const setRef = React.useCallback(
      (el: HTMLTextAreaElement | null) => {
        inner.current = el;
        if (typeof ref === 'function') ref(el);
        else if (ref) ref.current = el;
      },
      [ref],
    );
    const fit = React.useCallback(() => {
      if (inner.current) fitTextarea(inner.current, minRows, maxRows);
    }, [minRows, maxRows]);
    React.useLayoutEffect(fit, [value, fit]);
    return (
      <textarea
        ref={setRef}
        rows={minRows}
        value={value}
        onChange={(event) => {
          onChange?.(event);
          fit();
        }}
        className={cn('flex w-full resize-none bg-background py-2', inputClasses, className)}
        {...props}
      />
    );
  },
);
AutoTextarea.displayName = 'AutoTextarea';
