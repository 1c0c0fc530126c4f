import type { ReactNode } from 'react';
import { Activity, Clock, Eraser, FileText, Gauge, Layers, MoveRight, Repeat, ShieldAlert } from 'lucide-react';
import type { WorkFigures } from '@/contract';
import { Card, CardContent, CardHeader, CardTitle } from '@/ui/card';
import { cn } from '@/ui/cn';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { barHeights, capitalise, figureText, formatDuration, plural, revisionView, sourceName } from './format';

interface Tile {
  icon: ReactNode;
  label: string;
  value: string;
  second?: string;
  hint: string;
  warn?: boolean;
}

const n = figureText;

export function summaryTiles(w: WorkFigures): Tile[] {
  const typedOnly = w.wordsFinal === 0 && (w.wordsTyped ?? 0) > 0;
  const idle = w.elapsedMs == null || w.activeMs == null ? null : Math.max(0, w.elapsedMs - w.activeMs);
  const revision = revisionView(w.revisionRatio);
  return [
    typedOnly
      ? {
          icon: <FileText />,
          label: 'Written',
          value: plural(w.wordsTyped, 'word'),
          second: `${n(w.charsTyped)} characters typed`,
          hint: `What this person typed: ${n(w.wordsTyped)} words, ${n(w.charsTyped)} characters, including anything later deleted.`,
        }
      : {
          icon: <FileText />,
          label: 'Length',
          value: plural(w.wordsFinal, 'word'),
          second: (w.charsFinal ?? 0) > 0 ? `${n(w.charsFinal)} characters` : undefined,
          hint: `The finished document: ${n(w.wordsFinal)} words, ${n(w.charsFinal)} characters. ${n(w.charsTyped)} characters were typed in total, including everything later deleted.`,
        },
    {
      icon: <Activity />,
      label: 'Active writing',
      value: formatDuration(w.activeMs),
      hint: 'Time with continuous activity. Gaps longer than two minutes are treated as breaks and excluded, so this is time at the keyboard rather than time the document was open.',
    },
    {
      icon: <Clock />,
      label: 'Wall clock',
      value: formatDuration(w.elapsedMs),
      hint: `First word to last, breaks included. ${formatDuration(idle)} of that was idle.`,
    },
    {
      icon: <Gauge />,
      label: 'Effective pace',
      value: w.effectiveWpm == null ? '-' : `${n(w.effectiveWpm)} wpm`,
      hint: 'Words in the finished document divided by active writing time. Typical sustained composition runs 15-40 wpm; sustained 80+ is faster than most people compose original prose.',
    },
    {
      icon: <Layers />,
      label: 'Sittings',
      value: n(w.sessions),
      hint: 'Separate writing sessions, split wherever there is a gap of more than 30 minutes.',
    },
    { icon: <Repeat />, label: 'Revision', value: revision.value, hint: revision.hint, warn: revision.warn },
    {
      icon: <Eraser />,
      label: 'Corrections',
      value: n(w.deletions),
      hint: 'Backspace and delete presses. Writing with no corrections at all over a long piece is unusual.',
    },
    {
      icon: <MoveRight />,
      label: 'Internal moves',
      value: n(w.internalMoves),
      hint: `Cut-and-move within this document, which is allowed and expected when restructuring. ${n(w.internalMoveChars)} characters relocated.`,
    },
    {
      icon: <ShieldAlert />,
      label: 'Paste blocked',
      value: n(w.blockedPastes),
      hint: 'Attempts to paste external content that the editor refused. A few usually means habit rather than intent.',
      warn: (w.blockedPastes ?? 0) > 0,
    },
  ];
}

// Times arrive as epoch milliseconds; one that could not be read shows nothing.
const known = (t: number | null): t is number => t != null && Number.isFinite(t);
const localDateTime = (t: number | null) => (known(t) ? new Date(t).toLocaleString() : '');
const localTime = (t: number | null) => (known(t) ? new Date(t).toLocaleTimeString() : '');
const sittingStart = (t: number | null) =>
  known(t) ? new Date(t).toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' }) : '';

export function WorkSummary({ work }: { work: WorkFigures }) {
  // a first activity that was given but could not be read still means writing happened
  if (work.firstActivityAt == null) {
    return (
      <p className="rounded-lg border border-dashed p-6 text-center text-sm text-muted-foreground" data-testid="work-summary-empty">
        No writing has been recorded for this document yet.
      </p>
    );
  }
  const heights = barHeights(work.timeline.map((s) => s.chars));
  return (
    <TooltipProvider>
      <div className="np-tiles-box space-y-4" data-testid="work-summary">
        <div className="np-tiles gap-3">
          {summaryTiles(work).map((t) => (
            <Tooltip key={t.label} delayDuration={200}>
              <TooltipTrigger asChild>
                <div
                  className="rounded-lg border bg-card p-3 [&_svg]:h-4 [&_svg]:w-4"
                  data-tile={t.label}
                  data-tone={t.warn ? 'warning' : 'default'}
                  tabIndex={0}
                >
                  <div className={cn('flex items-center gap-1.5 text-xs text-muted-foreground', t.warn && 'text-warning')}>
                    {t.icon}
                    <span>{t.label}</span>
                  </div>
                  <div className={cn('mt-1 text-lg font-semibold tabular-nums', t.warn && 'text-warning')} data-value>
                    {t.value}
                  </div>
                  {t.second ? <div className="text-xs text-muted-foreground">{t.second}</div> : null}
                </div>
              </TooltipTrigger>
              <TooltipContent className="max-w-xs">{t.hint}</TooltipContent>
            </Tooltip>
          ))}
        </div>

        {work.timeline.length > 1 ? (
          <Card data-testid="timeline">
            <CardHeader className="flex-row items-baseline justify-between space-y-0 pb-3">
              <CardTitle className="text-sm">When the writing happened</CardTitle>
              <span className="text-xs text-muted-foreground">
                {localDateTime(work.firstActivityAt)} → {localDateTime(work.lastActivityAt)}
              </span>
            </CardHeader>
            <CardContent>
              <div className="flex h-24 items-end gap-px overflow-hidden">
                {work.timeline.map((s, i) => (
                  <Tooltip key={i} delayDuration={100}>
                    <TooltipTrigger asChild>
                      <div className="min-w-[3px] flex-1 rounded-sm bg-primary/70" style={{ height: `${heights[i]}%` }} data-bar />
                    </TooltipTrigger>
                    <TooltipContent>
                      {plural(s.words, 'word')} · {n(s.chars)} chars · {localTime(s.at)}
                    </TooltipContent>
                  </Tooltip>
                ))}
              </div>
              <p className="mt-2 text-xs text-muted-foreground">
                Each bar is characters typed in one slice of the session. Steady bars mean sustained drafting; a single spike means the text arrived all at once.
              </p>
            </CardContent>
          </Card>
        ) : null}

        {work.nonKeyboardOps.length > 0 ? (
          <Card data-testid="non-keyboard">
            <CardHeader className="pb-3">
              <CardTitle className="text-sm">Insertions not from the keyboard</CardTitle>
            </CardHeader>
            <CardContent className="space-y-1">
              {work.nonKeyboardOps.map((o, i) => (
                <div key={i} className="flex justify-between text-sm">
                  <span>{capitalise(sourceName(o.src))}</span>
                  <span className="tabular-nums text-muted-foreground">
                    {plural(o.count, 'operation')}, {n(o.chars)} chars
                  </span>
                </div>
              ))}
              <p className="pt-1 text-xs text-muted-foreground">
                Undo, redo and internal moves are ordinary editing. Dictation is worth noting only because it leaves nothing to analyse.
              </p>
            </CardContent>
          </Card>
        ) : null}

        {work.sessionBreakdown.length > 1 ? (
          <Card data-testid="sittings">
            <CardHeader className="pb-3">
              <CardTitle className="text-sm">Sittings</CardTitle>
            </CardHeader>
            <CardContent className="space-y-1">
              {work.sessionBreakdown.map((s, i) => (
                <div key={i} className="flex justify-between text-sm">
                  <span>{sittingStart(s.startedAt)}</span>
                  <span className="tabular-nums text-muted-foreground">
                    {formatDuration(s.activeMs)} active, {plural(s.words, 'word')}, {n(s.chars)} chars
                  </span>
                </div>
              ))}
            </CardContent>
          </Card>
        ) : null}
      </div>
    </TooltipProvider>
  );
}
