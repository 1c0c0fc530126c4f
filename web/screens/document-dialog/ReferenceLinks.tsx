import { Plus, X } from 'lucide-react';
import { textLimits } from '@/contract';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';

// The brief's reference links: one field each, always at least one.
export function ReferenceLinks({ references, onChange }: { references: string[]; onChange: (references: string[]) => void }) {
  return (
    <div className="space-y-1.5">
      <Label>Reference links</Label>
      <div className="space-y-1.5">
        {references.map((ref, i) => (
          <div key={i} className="flex items-center gap-1.5">
            <Input
              placeholder="https://example.com/background-reading"
              aria-label={`Reference link ${i + 1}`}
              value={ref}
              maxLength={textLimits.reference}
              onChange={(e) => onChange(references.map((r, j) => (j === i ? e.target.value : r)))}
            />
            {references.length > 1 && (
              <Button
                type="button"
                variant="ghost"
                size="icon"
                className="h-9 w-9 shrink-0 text-muted-foreground"
                aria-label="Remove this link"
                onClick={() => onChange(references.filter((_, j) => j !== i))}
              >
                <X />
              </Button>
            )}
          </div>
        ))}
      </div>
      <Button type="button" variant="ghost" size="sm" className="-ml-2 text-muted-foreground" onClick={() => onChange([...references, ''])}>
        <Plus />
        Add another link
      </Button>
    </div>
  );
}
