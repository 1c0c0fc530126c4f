import { useEffect, useRef, useState } from 'react';
import { Editor, EditorContent } from '@tiptap/react';
import { BarChart3, FileDown, FileText, Loader2, ShieldCheck } from 'lucide-react';
import { publicShareSchema } from '@/contract';
import type { PublicShare } from '@/contract';
import { documentExtensions, readDocument } from '@/editor';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import type { SharedDocumentViewerProps } from '@/screens/screen-types';
import { Wordmark } from '@/screens/Wordmark';
import { mirelImageLoader } from '@/editor/imageLoader';
import { openClickedLink } from '@/screens/review/ReplayFrame';
import { WritingAnalysis } from '@/screens/review/WritingAnalysis';
import { exportDocument } from '@/screens/share/ShareDialog';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Skeleton } from '@/ui/skeleton';
import { withSafeLinks } from './publicDoc';

interface Loaded {
  share: PublicShare;
  // the document as read, and its text form for comparing reloads by content
  json: Record<string, unknown>;
  key: string;
}

// Reads an answer; throws when it is not a share or its document does not fit.
export function readPublicShare(answer: unknown): Loaded {
  const share = publicShareSchema.parse(answer);
  const json = withSafeLinks(readDocument(share.doc).toJSON()) as Record<string, unknown>;
  return { share, json, key: JSON.stringify(json) };
}

function useShare(token: string) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [missing, setMissing] = useState(false);
  const begin = useLatestRequest();
  useEffect(() => {
    setLoaded(null);
    setMissing(false);
    let first = true;
    let gone = false;
    const load = async () => {
      const isLatest = begin();
      const initial = first;
      first = false;
      try {
        const next = readPublicShare(await apiRequest(apiPath`/public/shares/${token}`));
        if (!gone && isLatest()) setLoaded(next);
      } catch {
        if (!gone && isLatest() && initial) setMissing(true);
      }
    };
    void load();
    const onFocus = () => void load();
    const onVisible = () => document.visibilityState === 'visible' && void load();
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      gone = true;
      window.removeEventListener('focus', onFocus);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [token, begin]);
  return { loaded, missing };
}

function useDocumentTitle(title: string | undefined) {
  useEffect(() => {
    if (!title) return;
    const previous = document.title;
    document.title = title;
    return () => {
      document.title = previous;
    };
  }, [title]);
}

function ReadOnlyDocument({ docKey, token }: { docKey: string; token: string }) {
  const [editor, setEditor] = useState<Editor | null>(null);
  // rebuilt only when the document's content or the token changes
  useEffect(() => {
    const e = new Editor({
      extensions: [...documentExtensions, mirelImageLoader.configure({ docId: null, shareToken: token, applyLayout: true })],
      content: JSON.parse(docKey),
      editable: false,
      editorProps: { attributes: { class: 'editable np-public', 'aria-label': 'Shared document', 'data-testid': 'public-document' } },
    });
    setEditor(e);
    return () => e.destroy();
  }, [docKey, token]);
  return (
    <div className="np-page" onClickCapture={openClickedLink}>
      <EditorContent editor={editor} />
    </div>
  );
}

export function SharedDocumentViewer({ token }: SharedDocumentViewerProps) {
  const { loaded, missing } = useShare(token);
  const [view, setView] = useState<'document' | 'analysis'>('document');
  const [exportOn, setExportOn] = useState(false);
  const [exporting, setExporting] = useState(false);
  const exportingRef = useRef(false);
  const share = loaded?.share;
  useDocumentTitle(share?.title || undefined);
  // every reload brings the server's value back
  useEffect(() => setExportOn(!!share?.allowExport), [share]);

  if (missing) {
    return (
      <main className="flex h-full flex-col items-center justify-center gap-3 bg-muted/40 p-8 text-center" data-testid="shared-missing">
        <Wordmark className="text-[38px] text-primary" />
        <h1 className="text-xl font-semibold">Nothing here</h1>
        <p className="text-sm text-muted-foreground">This link is not active. It may have been withdrawn by whoever shared it.</p>
      </main>
    );
  }

  const download = async () => {
    if (exportingRef.current) return;
    exportingRef.current = true;
    setExporting(true);
    try {
      await exportDocument(apiPath`/public/shares/${token}/export/docx`);
    } catch {
      setExportOn(false);
    } finally {
      exportingRef.current = false;
      setExporting(false);
    }
  };

  const analysisShown = !!share?.includeAnalysis && view === 'analysis';
  return (
    <div className="flex h-full flex-col overflow-y-auto bg-muted/40" data-testid="shared-viewer">
      <header className="shrink-0 border-b bg-background">
        <div className="mx-auto flex w-full max-w-[72rem] flex-wrap items-center gap-3 px-4 py-3">
          <Wordmark className="text-[30px] text-primary" />
          <span className="h-6 w-px bg-border" aria-hidden />
          <h1 className="line-clamp-2 min-w-0 flex-1 text-base font-semibold sm:line-clamp-1" data-testid="shared-title">
            {share ? share.title : 'Loading…'}
          </h1>
          {share && exportOn ? (
            <Button
              variant="outline"
              size="sm"
              title="Download as a Word document"
              aria-label="Download as a Word document"
              busy={exporting}
              onClick={() => void download()}
            >
              {exporting ? <Loader2 className="animate-spin" aria-hidden /> : <FileDown aria-hidden />}
              <span className="hidden sm:inline">Word</span>
            </Button>
          ) : null}
          {share?.includeAnalysis ? (
            <div className="order-last flex w-full rounded-lg border p-0.5 sm:order-none sm:w-auto" role="group" aria-label="View">
              <ViewButton active={view === 'document'} onClick={() => setView('document')}>
                <FileText aria-hidden /> Document
              </ViewButton>
              <ViewButton active={view === 'analysis'} onClick={() => setView('analysis')}>
                <BarChart3 aria-hidden /> How it was written
              </ViewButton>
            </div>
          ) : null}
        </div>
      </header>
      <div className="mx-auto w-full max-w-[72rem] flex-1 px-4">
        {!loaded ? (
          <div className="space-y-3 py-6" data-testid="shared-loading">
            <Skeleton className="h-24 w-full" />
            <Skeleton className="h-64 w-full" />
          </div>
        ) : analysisShown ? (
          <WritingAnalysis token={token} className="py-6" />
        ) : (
          <ReadOnlyDocument docKey={loaded.key} token={token} />
        )}
      </div>
      {share?.includeAnalysis ? (
        <footer className="flex shrink-0 items-center justify-center gap-2 px-4 py-4 text-xs text-muted-foreground">
          <ShieldCheck className="h-4 w-4" aria-hidden />
          Mirel records how a document is typed, so this page can show the writing rather than just its result.
        </footer>
      ) : null}
    </div>
  );
}

function ViewButton({ active, onClick, children }: { active: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <Button
      variant={active ? 'secondary' : 'ghost'}
      size="sm"
      className={cn('flex-1 sm:flex-none', active && 'shadow-sm')}
      aria-pressed={active}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}

export default SharedDocumentViewer;
