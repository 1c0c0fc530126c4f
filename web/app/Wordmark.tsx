import { cn } from '@/ui/cn';

export function Wordmark({ className }: { className?: string }) {
  return (
    <span
      className={cn('inline-block select-none font-bold leading-none', className)}
      style={{
        fontFamily: "'Caveat', 'Segoe Script', 'Bradley Hand', 'Comic Sans MS', cursive",
        transform: 'translateY(-0.06em)',
      }}
    >
      Mirel
    </span>
  );
}
