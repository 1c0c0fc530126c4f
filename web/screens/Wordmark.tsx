import { cn } from '@/ui/cn';

export function Wordmark({ className }: { className?: string }) {
  return (
    <span
      className={cn('relative -top-[0.06em] inline select-none font-bold leading-none', className)}
      style={{
        fontFamily: "'Caveat', 'Segoe Script', 'Bradley Hand', 'Comic Sans MS', cursive",
      }}
    >
      Mirel
    </span>
  );
}
