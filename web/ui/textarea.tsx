import * as React from 'react';
import { cn } from './cn';
import { inputClasses } from './input';

export const Textarea = React.forwardRef<HTMLTextAreaElement, React.TextareaHTMLAttributes<HTMLTextAreaElement>>(
  ({ className, ...props }, ref) => (
    <textarea className={cn('flex min-h-[70px] w-full bg-transparent py-2', inputClasses, className)} ref={ref} {...props} />
  ),
);
Textarea.displayName = 'Textarea';
