import { DatePicker } from '@/ui/date-picker';
import { Label } from '@/ui/label';

// The start and due days, each no earlier than the rules of dayBounds allow.
export function TimelineFields({
  startDay,
  dueDay,
  startMin,
  dueMin,
  onStartDay,
  onDueDay,
}: {
  startDay: string;
  dueDay: string;
  startMin: string;
  dueMin: string;
  onStartDay: (day: string) => void;
  onDueDay: (day: string) => void;
}) {
  return (
    <div className="space-y-1.5">
      <Label>Timeline</Label>
      <div className="grid grid-cols-2 gap-3">
        <div className="space-y-1">
          <Label htmlFor="startAt" className="text-xs font-normal text-muted-foreground">
            Starts
          </Label>
          <DatePicker id="startAt" aria-label="Starts" value={startDay} min={startMin} onChange={onStartDay} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="dueAt" className="text-xs font-normal text-muted-foreground">
            Due
          </Label>
          <DatePicker id="dueAt" aria-label="Due" value={dueDay} min={dueMin} onChange={onDueDay} />
        </div>
      </div>
    </div>
  );
}
