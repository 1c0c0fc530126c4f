import { useEffect, useRef, useState } from 'react';
import { BookPlus, EyeOff } from 'lucide-react';
import { apiRequest } from '@/services/api';
import { requestBody } from '@/contract';
import { lintIgnoreSchema } from '@/contract/lint';
import { Button } from '@/ui/button';
import { Separator } from '@/ui/separator';
import { cn } from '@/ui/cn';
import type { LintHit } from '@/editor/lint';

export interface LintHitCardProps {
  hit: LintHit;
  at: { x: number; y: number };
  canEdit: boolean;
  onApply: (suggestion: string) => void;
  onDismiss: () => void;
  onIgnored: (kind: 'word' | 'lint') => void;
}

const kindLabel: Record<string, { text: string; tone: string }> = {
  spelling: { text: 'Spelling', tone: 'text-destructive' },
  grammar: { text: 'Grammar', tone: 'text-warning' },
  style: { text: 'Style', tone: 'text-muted-foreground' },
};

// Where the card sits: by the click, kept inside the window.
export function cardPosition(at: { x: number; y: number }, width: number, height: number) {
  return { left: Math.min(at.x, width - 340), top: Math.min(at.y + 12, height - 240) };
}

export function LintHitCard({ hit, at, canEdit, onApply, onDismiss, onIgnored }: LintHitCardProps) {
  const [posting, setPosting] = useState(false);
  const card = useRef<HTMLDivElement>(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

  useEffect(() => {
    const onPress = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !card.current?.contains(e.target)) dismiss.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') dismiss.current();
    };
    // from the next tick on, so the click that opened the card does not close it
    const timer = setTimeout(() => document.addEventListener('mousedown', onPress), 0);
    document.addEventListener('keydown', onKey);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, []);

  const ignore = async (kind: 'rule' | 'word') => {
    if (posting) return;
    setPosting(true);
    try {
      await apiRequest('/lint/ignores', { method: 'POST', body: requestBody(lintIgnoreSchema, { kind, value: kind === 'rule' ? hit.id : hit.text }) });
      onIgnored(kind === 'rule' ? 'lint' : 'word');
    } catch {
      // the finding simply stays
    }
    setPosting(false);
    onDismiss();
  };

  const label = kindLabel[hit.kind] ?? kindLabel.style;
  const spelling = hit.kind === 'spelling';
  const { left, top } = cardPosition(at, window.innerWidth, window.innerHeight);
  return (
    <div
      ref={card}
      role="dialog"
      aria-label="Suggestion"
      data-lint-card
      className="fixed z-50 w-80 rounded-lg border bg-popover p-3 text-popover-foreground shadow-lg"
      style={{ left, top }}
      onMouseDown={(e) => e.preventDefault()}
    >
      <p className={cn('text-[11px] font-semibold uppercase tracking-wide', label.tone)}>{label.text}</p>
      <p className="mt-1 text-sm">{hit.message}</p>
      {hit.suggestions.length === 0 ? (
        <p className="mt-2 text-sm text-muted-foreground">No automatic fix for this one.</p>
      ) : canEdit ? (
        <div className="mt-2 flex flex-wrap gap-1.5">
          {hit.suggestions.map((s, i) => (
            <Button key={`${i}:${s}`} size="sm" variant="secondary" className="h-7 max-w-full px-2.5" onClick={() => onApply(s)}>
              <span className="truncate">{s === '' ? 'Delete' : s}</span>
            </Button>
          ))}
        </div>
      ) : null}
      <Separator className="my-2.5" />
      <div className="flex flex-wrap gap-1">
        <Button size="sm" variant="ghost" className="h-7 px-2" busy={posting} title="Stop making this particular suggestion" onClick={() => void ignore('rule')}>
          <EyeOff aria-hidden />
          Ignore this
        </Button>
        {spelling && hit.text.trim() ? (
          <Button size="sm" variant="ghost" className="h-7 px-2" busy={posting} title={`Treat “${hit.text}” as a real word from now on`} onClick={() => void ignore('word')}>
            <BookPlus aria-hidden />
            Add to dictionary
          </Button>
        ) : null}
      </div>
      <p className="mt-2 text-xs text-muted-foreground">
        {spelling
          ? 'Ignoring hides this one suggestion. Adding the word applies everywhere, in every document.'
          : 'Hides this suggestion wherever the same phrasing appears.'}
      </p>
    </div>
  );
}
