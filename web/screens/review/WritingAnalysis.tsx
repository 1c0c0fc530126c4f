import { useMemo, useState } from 'react';
import { BarChart3, Film, Shield } from 'lucide-react';
import { cn } from '@/ui/cn';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { Skeleton } from '@/ui/skeleton';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/ui/tabs';
import { IntegrityReport } from './IntegrityReport';
import type { IntegrityEntry } from './IntegrityReport';
import { ReplayPlayer } from './ReplayPlayer';
import type { Analysis } from './useAnalysis';
import { analysisBase, useAnalysis } from './useAnalysis';
import { WorkSummary } from './WorkSummary';

export function AnalysisSkeleton() {
  return (
    <div className="space-y-3" data-testid="analysis-loading">
      <Skeleton className="h-24 w-full" />
      <Skeleton className="h-64 w-full" />
    </div>
  );
}

export function FailureBox({ text }: { text: string }) {
  return (
    <p role="alert" className="rounded-lg border border-destructive/40 bg-destructive/10 p-4 text-sm text-destructive">
      {text}
    </p>
  );
}

export function authorNames(analysis: Analysis): Record<string, string> {
  const names: Record<string, string> = Object.create(null);
  for (const a of analysis.integrity.authors) names[a.authorId] = a.name;
  return names;
}

interface TabsViewProps {
  analysis: Analysis;
  only: string;
  docId?: string;
  shareToken?: string;
  // the review page always shows every author's card
  everyCard?: boolean;
}

export function AnalysisTabs({ analysis, only, docId, shareToken, everyCard }: TabsViewProps) {
  const { integrity, ops } = analysis;
  const names = useMemo(() => authorNames(analysis), [analysis]);
  const author = only === 'all' ? undefined : integrity.authors.find((a) => a.authorId === only);
  const work = author ? author.work : integrity.work;
  let cards: IntegrityEntry[];
  if (author) cards = [{ authorId: author.authorId, name: author.name, report: author.report }];
  else if (!everyCard && integrity.report) cards = [{ authorId: 'document', name: 'This document', report: integrity.report }];
  else cards = integrity.authors.map(({ authorId, name, report }) => ({ authorId, name, report }));
  return (
    <Tabs defaultValue="summary">
      <TabsList>
        <TabsTrigger value="summary">
          <BarChart3 className="h-4 w-4" aria-hidden /> Work summary
        </TabsTrigger>
        <TabsTrigger value="replay">
          <Film className="h-4 w-4" aria-hidden /> Replay
        </TabsTrigger>
        <TabsTrigger value="integrity">
          <Shield className="h-4 w-4" aria-hidden /> Integrity
        </TabsTrigger>
      </TabsList>
      <TabsContent value="summary">
        <WorkSummary work={work} />
      </TabsContent>
      <TabsContent value="replay">
        <ReplayPlayer ops={ops} names={names} only={only} docId={docId} shareToken={shareToken} />
      </TabsContent>
      <TabsContent value="integrity">
        <IntegrityReport entries={cards} />
      </TabsContent>
    </Tabs>
  );
}

export interface WritingAnalysisProps {
  docId?: string;
  token?: string;
  className?: string;
}

export function WritingAnalysis({ docId, token, className }: WritingAnalysisProps) {
  const base = analysisBase(docId, token);
  const { data, error, loading } = useAnalysis(base);
  const [only, setOnly] = useState('all');
  if (error) return <FailureBox text="That analysis could not be loaded." />;
  if (!data || loading) return <AnalysisSkeleton />;
  const writers = data.integrity.authors.filter((a) => (a.work.charsTyped ?? 0) > 0);
  const chosen = only === 'all' || writers.some((w) => w.authorId === only) ? only : 'all';
  return (
    <div className={cn('space-y-3', className)} data-testid="writing-analysis">
      {writers.length > 0 ? (
        <div className="flex justify-end">
          <Select value={chosen} onValueChange={setOnly}>
            <SelectTrigger className="w-44" aria-label="Writer">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value="all">Everyone</SelectItem>
              {writers.map((w) => (
                <SelectItem key={w.authorId} value={w.authorId}>
                  {w.name}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      ) : null}
      <AnalysisTabs key={base} analysis={data} only={chosen} docId={token ? undefined : docId} shareToken={token} />
    </div>
  );
}
