// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { workFiguresSchema } from '@/contract';
import { summaryTiles, WorkSummary } from './WorkSummary';

afterEach(cleanup);

const t0 = Date.UTC(2026, 2, 3, 9, 30);
const sent = {
  wordsFinal: 120, charsFinal: 640, wordsTyped: 150, charsTyped: 800,
  firstActivityAt: t0, lastActivityAt: t0 + 2_400_000, elapsedMs: 2_400_000, activeMs: 1_800_000,
  effectiveWpm: 4, sessions: 1, revisionRatio: 1.25, deletions: 12, internalMoves: 1, internalMoveChars: 30, blockedPastes: 0,
  timeline: [{ at: t0, words: 60, chars: 300 }, { at: t0 + 60_000, words: 90, chars: 500 }],
  nonKeyboardOps: [], sessionBreakdown: [],
};
const tiles = (change: Record<string, unknown>) =>
  Object.fromEntries(summaryTiles(workFiguresSchema.parse({ ...sent, ...change })).map((t) => [t.label, t.value]));

describe('the work summary of odd figures', () => {
  it('shows an unreadable figure as "-" and every other as sent', () => {
    const shown = tiles({ deletions: '12', activeMs: null, sessions: -1 });
    expect(shown).toEqual({
      Length: '120 words',
      'Active writing': '-',
      'Wall clock': '40m 0s',
      'Effective pace': '4 wpm',
      Sittings: '-1',
      Revision: '1.25x',
      Corrections: '-',
      'Internal moves': '1',
      'Paste blocked': '0',
    });
  });

  it('draws the timeline of epoch-millisecond slices, and the figures when the first activity cannot be read', () => {
    const { container, rerender } = render(<WorkSummary work={workFiguresSchema.parse(sent)} />);
    expect(container.querySelectorAll('[data-bar]')).toHaveLength(2);
    expect(container.querySelector('[data-testid="timeline"]')?.textContent).toContain(new Date(t0).toLocaleString());
    rerender(<WorkSummary work={workFiguresSchema.parse({ ...sent, firstActivityAt: 'yesterday', timeline: [{ at: 'x', chars: 1 }, null, { at: t0, chars: 'many' }] })} />);
    expect(container.querySelector('[data-testid="work-summary"]')).not.toBeNull();
    expect(container.querySelectorAll('[data-bar]')).toHaveLength(2);
    rerender(<WorkSummary work={workFiguresSchema.parse({ ...sent, firstActivityAt: '' })} />);
    expect(container.querySelector('[data-testid="work-summary-empty"]')).not.toBeNull();
  });
});
