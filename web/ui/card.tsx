import * as React from 'react';
import { cn } from './cn';

type DivProps = React.HTMLAttributes<HTMLDivElement>;

function part(name: string, classes: string) {
  const Part = React.forwardRef<HTMLDivElement, DivProps>(({ className, ...props }, ref) => (
    <div ref={ref} className={cn(classes, className)} {...props} />
  ));
  Part.displayName = name;
  return Part;
}

export const Card = part('Card', 'rounded-lg border bg-card text-card-foreground shadow-sm');
export const CardHeader = part('CardHeader', 'flex flex-col space-y-1.5 p-5');
export const CardTitle = part('CardTitle', 'font-semibold leading-none tracking-tight');
export const CardDescription = part('CardDescription', 'text-sm text-muted-foreground');
export const CardContent = part('CardContent', 'p-5 pt-0');
export const CardFooter = part('CardFooter', 'flex items-center p-5 pt-0');
