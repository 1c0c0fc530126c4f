import * as React from 'react';
import { cn } from './cn';

export const inputClasses =
  'rounded-md border border-input px-3 text-sm shadow-sm transition-colors placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50';

export const Input = React.forwardRef<HTMLInputElement, React.InputHTMLAttributes<HTMLInputElement>>(
  ({ className, type, ...props }, ref) => (
    <input
      type={type}
      className={cn('flex h-9 w-full bg-transparent py-1', inputClasses, className)}
      ref={ref}
      {...props}
    />
  ),
);
Input.displayName = 'Input';
