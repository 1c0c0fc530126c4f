import { useEffect, useRef, useState } from 'react';
import { BookOpen, X } from 'lucide-react';
import { apiPath, apiRequest } from '@/services/api';
import { lintIgnoreSchema } from '@/contract/lint';
import type { LintIgnore } from '@/contract/lint';
import { createRequestGate } from '@/hooks/latest';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';

export interface DictionaryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onChanged: () => void;
  // gives the editor its focus back once the dialog closes
  onClosed?: () => void;
}

// A dismissed rule reads as what follows its first ":".
export function shownIgnore(entry: LintIgnore): string {
  if (entry.kind === 'word') return entry.value;
  const at = entry.value.indexOf(':');
  return at < 0 ? entry.value : entry.value.slice(at + 1);
}

export function readIgnores(answer: unknown): LintIgnore[] {
  const list = (answer as { ignores?: unknown } | null)?.ignores;
  if (!Array.isArray(list)) return [];
  return list.slice(0, 5000).flatMap((item) => {
    const parsed = lintIgnoreSchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
}

export function DictionaryDialog({ open, onOpenChange, onChanged, onClosed }: DictionaryDialogProps) {
  const [entries, setEntries] = useState<LintIgnore[] | null>(null);
  const gate = useRef(createRequestGate()).current;

  useEffect(() => {
    if (!open) return;
    setEntries(null);
    const latest = gate.begin();
    apiRequest('/lint/ignores').then(
      (a) => latest() && setEntries(readIgnores(a)),
      () => latest() && setEntries([]),
    );
    return () => gate.invalidate();
  }, [open, gate]);

  const remove = async (entry: LintIgnore) => {
    try {
      await apiRequest(apiPath`/lint/ignores/${entry.kind}/${entry.value}`, { method: 'DELETE' });
    } catch {
      return;
    }
    setEntries((list) => list?.filter((e) => !(e.kind === entry.kind && e.value === entry.value)) ?? null);
    onChanged();
  };

  const words = entries?.filter((e) => e.kind === 'word') ?? [];
  const rules = entries?.filter((e) => e.kind === 'rule') ?? [];
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-w-md"
        onCloseAutoFocus={(e) => {
          if (!onClosed) return;
          e.preventDefault();
          onClosed();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <BookOpen className="h-4 w-4" aria-hidden />
            Your dictionary
          </DialogTitle>
          <DialogDescription>
            Words and suggestions you have told the checker to leave alone. They apply in every document, on every machine you sign in from.
          </DialogDescription>
        </DialogHeader>
        {entries === null ? (
          <p className="text-sm text-muted-foreground">Loading…</p>
        ) : entries.length === 0 ? (
          <p className="text-sm text-muted-foreground" data-dictionary-empty>
            Nothing added yet. Click an underline and choose <strong>Add to dictionary</strong> or <strong>Ignore this</strong> to keep it quiet.
          </p>
        ) : (
          <div className="scroll-slim max-h-80 space-y-4 overflow-y-auto">
            <EntryGroup title="Accepted words" entries={words} onRemove={remove} />
            <EntryGroup title="Dismissed suggestions" entries={rules} onRemove={remove} />
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}

function EntryGroup({ title, entries, onRemove }: { title: string; entries: LintIgnore[]; onRemove: (e: LintIgnore) => void }) {
  if (entries.length === 0) return null;
  return (
    <section>
      <h3 className="mb-1.5 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{title}</h3>
      <ul className="flex flex-wrap gap-1.5">
        {entries.map((e) => {
          const shown = shownIgnore(e);
          return (
            <li key={`${e.kind}:${e.value}`} className="inline-flex max-w-full items-center gap-1 rounded-full border bg-muted/50 py-0.5 pl-2.5 pr-1 text-sm" data-ignore={e.kind}>
              <span className="truncate">{shown}</span>
              <button
                type="button"
                title={`Start checking “${shown}” again`}
                aria-label={`Start checking “${shown}” again`}
                className="rounded-full p-0.5 text-muted-foreground hover:bg-accent hover:text-foreground"
                onClick={() => onRemove(e)}
              >
                <X className="h-3 w-3" aria-hidden />
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
