import { Label } from '@/ui/label';
import { Slider } from '@/ui/slider';
import { lengthText, LENGTH_MAX, LENGTH_MIN, LENGTH_STEP } from './dialogState';

// The brief's word target, as a range on one slider.
export function LengthField({ length, onChange }: { length: [number, number]; onChange: (length: [number, number]) => void }) {
  return (
    <div className="space-y-2.5">
      <div className="flex items-center justify-between">
        <Label>Length</Label>
        <span className="text-sm tabular-nums text-muted-foreground" data-testid="length-text">
          {lengthText(length)}
        </span>
      </div>
      <Slider
        min={LENGTH_MIN}
        max={LENGTH_MAX}
        step={LENGTH_STEP}
        minStepsBetweenThumbs={0}
        value={length}
        onValueChange={(v) => v.length === 2 && onChange([v[0], v[1]])}
        aria-label="Length"
      />
      <p className="text-xs text-muted-foreground">A range rather than a number - a brief means “about this long”.</p>
    </div>
  );
}
