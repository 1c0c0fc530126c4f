import { Plus, Trash2 } from 'lucide-react';
import { defaultLabelColour, hexColourOr, textLimits } from '@/contract';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { cn } from '@/ui/cn';
import { LABEL_COLOURS } from './settingsText';
import { Section, Tip } from './SettingsSection';
import type { WorkspaceSettings } from './useWorkspaceSettings';
import type { SettingsLabel } from './useWorkspaceLists';

const labelColour = (c: unknown) => hexColourOr(c, defaultLabelColour);

// The workspace's labels: added, renamed, recoloured and deleted by those who may.
export function LabelsTab({
  labelList,
  mayLabel,
  busy,
  labels,
}: {
  labelList: SettingsLabel[];
  mayLabel: boolean;
  busy: boolean;
  labels: WorkspaceSettings['labels'];
}) {
  return (
    <Section title="Labels" hint="A document can carry any number of these. One with none is uncategorised.">
      {mayLabel && (
        <div className="flex gap-2">
          <Input
            placeholder="New label"
            aria-label="New label"
            maxLength={textLimits.labelName}
            value={labels.labelName}
            onChange={(e) => labels.setLabelName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                labels.addLabel();
              }
            }}
          />
          <Button className="shrink-0" disabled={!labels.labelName.trim()} busy={busy} onClick={labels.addLabel}>
            <Plus aria-hidden />
            Add
          </Button>
        </div>
      )}
      {labelList.length === 0 ? (
        <p className="rounded-md border border-dashed px-3 py-6 text-center text-sm text-muted-foreground">No labels yet. Add one above.</p>
      ) : (
        <ul className="divide-y rounded-md border" data-testid="labels">
          {labelList.map((l) => (
            <LabelRow
              key={l.id}
              label={l}
              editable={mayLabel}
              onRename={(text) => labels.renameLabel(l, text)}
              onRecolour={(c) => labels.recolourLabel(l, c)}
              onDelete={() => labels.deleteLabel(l)}
            />
          ))}
        </ul>
      )}
    </Section>
  );
}

function LabelRow({
  label,
  editable,
  onRename,
  onRecolour,
  onDelete,
}: {
  label: SettingsLabel;
  editable: boolean;
  onRename: (text: string) => void;
  onRecolour: (colour: string) => void;
  onDelete: () => void;
}) {
  const colour = labelColour(label.color);
  return (
    <li className="group flex items-center gap-2.5 px-3 py-1.5" data-label={label.name}>
      <span className="h-3 w-3 shrink-0 rounded-full" style={{ backgroundColor: colour }} aria-hidden />
      {editable ? (
        <input
          // A fresh field for a fresh name; a failed rename keeps what was typed.
          key={label.name}
          defaultValue={label.name}
          aria-label={`Rename ${label.name}`}
          maxLength={textLimits.labelName}
          className="h-8 min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-2 text-sm outline-none hover:border-input focus:border-input focus-visible:ring-1 focus-visible:ring-ring"
          onBlur={(e) => onRename(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              onRename(e.currentTarget.value);
            }
          }}
        />
      ) : (
        <span className="min-w-0 flex-1 truncate px-2 text-sm">{label.name}</span>
      )}
      {editable && (
        <>
          <div className="flex items-center gap-1 opacity-0 transition-opacity focus-within:opacity-100 group-hover:opacity-100">
            {LABEL_COLOURS.map((c) => (
              <Tip key={c} text={`Recolour ${label.name}`}>
                <button
                  type="button"
                  aria-label={`Recolour ${label.name} ${c}`}
                  className={cn('h-4 w-4 rounded-full ring-offset-1 transition-transform hover:scale-110', c === colour && 'ring-2 ring-ring')}
                  style={{ backgroundColor: c }}
                  onClick={() => onRecolour(c)}
                />
              </Tip>
            ))}
          </div>
          <Tip text={`Delete ${label.name}`}>
            <Button variant="ghost" size="icon" className="h-8 w-8 text-muted-foreground" aria-label={`Delete ${label.name}`} onClick={onDelete}>
              <Trash2 />
            </Button>
          </Tip>
        </>
      )}
    </li>
  );
}
