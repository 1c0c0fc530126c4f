// The editor page alone, for measuring typing in Chromium against the fake API.
import { createRoot } from 'react-dom/client';
import { TooltipProvider } from '@/ui/tooltip';
import MinimalEditorPage from '@/screens/MinimalEditorPage';
import { ProvenanceTracker } from '@/session/provenance';

const docId = location.hash.slice(1);

(window as any).__trackerCost = (n: number) => {
  const tracker = new ProvenanceTracker(() => {});
  const keys = ['a', 'b', ' ', 'Shift', 'Backspace', 'é'];
  const start = performance.now();
  for (let i = 0; i < n; i++) {
    const key = keys[i % keys.length];
    tracker.keyDown({ key, code: `K${i % 7}` });
    tracker.input('insertText');
    tracker.keyUp({ key, code: `K${i % 7}` });
  }
  return (performance.now() - start) / n;
};

createRoot(document.getElementById('root')!).render(
  <TooltipProvider>
    <MinimalEditorPage docId={docId} onBack={() => {}} onWorkspace={() => {}} />
  </TooltipProvider>,
);
