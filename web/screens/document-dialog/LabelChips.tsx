import { defaultLabelColour, hexColourOr } from '@/contract';
import { Label } from '@/ui/label';
import type { DialogLabel } from './useDialogLists';

const labelColour = (c: unknown) => hexColourOr(c, defaultLabelColour);

// The workspace's labels as chips that toggle, each in its own colour.
export function LabelChips({ labels, selected, onChange }: { labels: DialogLabel[]; selected: string[]; onChange: (ids: string[]) => void }) {
  return (
    <div className="space-y-1.5">
      <Label>Labels</Label>
      {labels.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          No labels exist in this workspace yet. Add them from workspace settings - the document stays uncategorised until then.
        </p>
      ) : (
        <div className="flex flex-wrap gap-1.5" data-testid="label-chips">
          {labels.map((l) => {
            const on = selected.includes(l.id);
            const colour = labelColour(l.color);
            return (
              <button
                key={l.id}
                type="button"
                aria-pressed={on}
                className="max-w-[12rem] truncate rounded-full border px-2.5 py-0.5 text-xs font-medium transition-colors"
                style={on ? { backgroundColor: colour, borderColor: colour, color: '#ffffff' } : { borderColor: colour, color: colour }}
                onClick={() => onChange(on ? selected.filter((id) => id !== l.id) : [...selected, l.id])}
              >
                {l.name}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
