// How the analysis shows its figures: durations, the replay clock, score bands
// and the labels of provenance sources.

// A figure the answer did not give in a readable form shows as "-".
export const unknownFigure = '-';

export function figureText(n: number | null): string {
  return n == null ? unknownFigure : n.toLocaleString();
}

export function plural(n: number | null, word: string): string {
  if (n == null) return `${unknownFigure} ${word}s`;
  return `${n.toLocaleString()} ${word}${n === 1 ? '' : 's'}`;
}

export function formatDuration(ms: number | null): string {
  if (ms == null) return unknownFigure;
  if (!Number.isFinite(ms) || ms < 1000) return '0s';
  const s = Math.floor(ms / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0) return `${h}h ${m}m`;
  if (m > 0) return `${m}m ${s % 60}s`;
  return `${s}s`;
}

export function formatClock(ms: number): string {
  const s = Number.isFinite(ms) ? Math.max(0, Math.floor(ms / 1000)) : 0;
  const m = Math.floor(s / 60);
  if (m >= 60) return `${Math.floor(m / 60)}h ${m % 60}m`;
  return `${m}:${String(s % 60).padStart(2, '0')}`;
}

export type Band = 'muted' | 'success' | 'warning' | 'destructive';

export function scoreBand(score: number | null | undefined): Band {
  if (score == null || !Number.isFinite(score)) return 'muted';
  if (score >= 70) return 'success';
  if (score >= 40) return 'warning';
  return 'destructive';
}

export const bandText: Record<Band, string> = {
  muted: 'text-muted-foreground',
  success: 'text-success',
  warning: 'text-warning',
  destructive: 'text-destructive',
};

export const bandBar: Record<Band, string> = {
  muted: 'bg-muted-foreground/40',
  success: 'bg-success',
  warning: 'bg-warning',
  destructive: 'bg-destructive',
};

export const bandBorder: Record<Band, string> = {
  muted: 'border-muted-foreground/40',
  success: 'border-success',
  warning: 'border-warning',
  destructive: 'border-destructive',
};

export const replaySpeeds = [
  { label: '0.5x', ms: 240 },
  { label: '1x', ms: 120 },
  { label: '2x', ms: 60 },
  { label: '4x', ms: 30 },
  { label: '10x', ms: 12 },
] as const;
export const defaultSpeed = 120;

export type BadgeVariant = 'default' | 'secondary' | 'success' | 'warning';

export function sourceVariant(src: string | undefined): BadgeVariant {
  switch (src) {
    case 'keyboard':
      return 'success';
    case 'internal_move':
      return 'default';
    case 'dictation':
      return 'warning';
    default:
      return 'secondary';
  }
}

// "internal_move" → "internal move"; only the first underscore becomes a space.
export function sourceName(src: string | undefined): string {
  return (src ?? '').replace('_', ' ');
}

export function capitalise(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export interface RevisionView {
  value: string;
  hint: string;
  warn: boolean;
}

export function revisionView(ratio: number | null | undefined): RevisionView {
  const ordinary =
    'Characters typed divided by characters in the final document. Above 1.0 means text was written and then changed, which is normal drafting.';
  if (ratio == null || !Number.isFinite(ratio)) return { value: '-', hint: ordinary, warn: false };
  if (ratio < 1.05) {
    return {
      value: `${ratio.toFixed(2)}x`,
      hint: 'Almost every character typed survived to the final draft. Real drafting usually rewrites a good deal, so a ratio this close to 1.00 is worth a look at the replay.',
      warn: true,
    };
  }
  return { value: `${ratio.toFixed(2)}x`, hint: ordinary, warn: false };
}

// Bar heights of the timeline, in percent of the chart.
export function barHeights(chars: readonly (number | null)[]): number[] {
  const known = chars.map((c) => (c != null && Number.isFinite(c) ? c : 0));
  const largest = Math.max(1, ...known);
  return known.map((c) => Math.max(2, (c / largest) * 100));
}
