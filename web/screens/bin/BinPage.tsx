import { useState } from 'react';
import { Button } from '@/ui/button';
import { DEFAULT_RETENTION_DAYS } from './binText';
import { BinView } from './BinView';

// The bin in the browser's main area: a fixed header over the list.
export function BinPage({ workspaceId, onChanged, onBack }: { workspaceId: string; onChanged: () => Promise<void> | void; onBack: () => void }) {
  const [days, setDays] = useState<number | undefined>(undefined);
  return (
    <div className="scroll-slim min-h-0 flex-1 overflow-y-auto" data-testid="bin-page">
      <header className="flex items-start justify-between gap-4 border-b px-6 pb-4 pt-5">
        <div className="min-w-0">
          <h1 className="text-xl font-semibold tracking-tight">Bin</h1>
          <p className="mt-0.5 text-sm text-muted-foreground">
            Deleted documents wait {days ?? DEFAULT_RETENTION_DAYS} days before they are destroyed. Restoring one puts it back at the stage it was on.
          </p>
        </div>
        <Button variant="outline" size="sm" className="shrink-0" onClick={onBack}>
          Back to documents
        </Button>
      </header>
      <div className="px-6 py-4">
        <BinView workspaceId={workspaceId} onChanged={onChanged} onRetention={setDays} />
      </div>
    </div>
  );
}
