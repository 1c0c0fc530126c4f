import type { IntegrityReportData } from '@/contract';
import { Badge } from '@/ui/badge';
import { Card, CardContent } from '@/ui/card';
import { cn } from '@/ui/cn';
import { bandBar, bandBorder, bandText, figureText, plural, scoreBand } from './format';

export interface IntegrityEntry {
  authorId: string;
  name: string;
  report: IntegrityReportData;
}

function ConfidenceBadge({ confidence }: { confidence: string }) {
  if (confidence === 'none') return <Badge variant="destructive" data-testid="confidence">too short to judge</Badge>;
  // a level the answer did not give in a readable form
  if (!confidence) return null;
  return <Badge variant={confidence === 'low' ? 'warning' : 'secondary'} data-testid="confidence">
      {confidence} confidence
    </Badge>;
}

const clampScore = (score: number | null) => (score == null ? 0 : Math.min(100, Math.max(0, score)));

export function IntegrityReport({ entries }: { entries: IntegrityEntry[] }) {
  if (entries.length === 0) {
    return (
      <p className="rounded-lg border border-dashed p-6 text-center text-sm text-muted-foreground" data-testid="integrity-empty">
        No writing recorded for this document yet.
      </p>
    );
  }
  return (
    <div className="space-y-4" data-testid="integrity">
      {entries.map(({ authorId, name, report }) => {
        const band = scoreBand(report.score);
        return (
          <Card key={authorId} data-testid="integrity-card" data-author={authorId}>
            <CardContent className="space-y-4 pt-5">
              <div className="flex items-start gap-4">
                <div
                  className={cn('flex h-14 w-14 shrink-0 items-center justify-center rounded-full border-4 text-lg font-semibold tabular-nums', bandBorder[band], bandText[band])}
                  data-band={band}
                  data-testid="integrity-score"
                >
                  {report.score == null ? '-' : report.score.toLocaleString()}
                </div>
                <div className="min-w-0 flex-1 space-y-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-semibold" data-author-name>
                      {name}
                    </span>
                    <ConfidenceBadge confidence={report.confidence} />
                  </div>
                  <p className="text-sm">{report.summary}</p>
                  <p className="text-xs text-muted-foreground">
                    {figureText(report.characters)} characters written · {plural(report.edits, 'edit')} examined
                  </p>
                </div>
              </div>
              {report.signals.length > 0 ? (
                <div className="grid gap-3 sm:grid-cols-2">
                  {report.signals.map((s) => {
                    const sb = scoreBand(s.score);
                    return (
                      <div key={s.key} className="space-y-1" data-signal={s.key} data-band={sb}>
                        <div className="flex items-baseline justify-between gap-2">
                          <span className="text-xs uppercase tracking-wide text-muted-foreground [font-variant:small-caps]">{s.label}</span>
                          <span className={cn('text-sm font-medium tabular-nums', bandText[sb])}>{s.score == null ? 'n/a' : s.score.toLocaleString()}</span>
                        </div>
                        <div className="h-1 w-full overflow-hidden rounded-full bg-secondary">
                          <div className={cn('h-full', bandBar[sb])} style={{ width: `${clampScore(s.score)}%` }} data-bar />
                        </div>
                      </div>
                    );
                  })}
                </div>
              ) : null}
            </CardContent>
          </Card>
        );
      })}
    </div>
  );
}
