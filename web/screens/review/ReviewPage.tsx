import { ArrowLeft } from 'lucide-react';
import type { ReviewPageProps } from '@/screens/screen-types';
import { Button } from '@/ui/button';
import { AnalysisSkeleton, AnalysisTabs, FailureBox } from './WritingAnalysis';
import { analysisBase, useAnalysis } from './useAnalysis';

export function ReviewPage({ docId, title, onBack }: ReviewPageProps) {
  const { data, error } = useAnalysis(analysisBase(docId, undefined));
  const heading = title || data?.integrity.title || 'Review';
  return (
    <main className="flex h-full flex-col overflow-hidden bg-muted/30" data-testid="review-page">
      <header className="flex shrink-0 items-center gap-3 border-b bg-background px-4 py-3">
        <Button variant="ghost" size="sm" onClick={onBack}>
          <ArrowLeft aria-hidden /> Documents
        </Button>
        <div className="min-w-0">
          <h1 className="truncate text-base font-semibold" title={heading}>
            {heading}
          </h1>
          <p className="text-xs text-muted-foreground">How this document was written</p>
        </div>
      </header>
      <div className="flex-1 overflow-y-auto">
        <div className="mx-auto w-full max-w-[64rem] p-4 sm:p-6">
          {error ? (
            <FailureBox text="Could not load the review for this document." />
          ) : !data ? (
            <AnalysisSkeleton />
          ) : (
            <AnalysisTabs analysis={data} only="all" docId={docId} everyCard />
          )}
        </div>
      </div>
    </main>
  );
}

export default ReviewPage;
