import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render } from '@testing-library/react';
import { ReplaceStep } from '@tiptap/pm/transform';
import { Fragment, Slice } from '@tiptap/pm/model';
import { documentSchema } from '@/editor';
import type { ReplayOp } from './replay';
import { ReplayPlayer } from './ReplayPlayer';

const insert = (pos: number, text: string) => new ReplaceStep(pos, pos, new Slice(Fragment.from(documentSchema.text(text)), 0, 0)).toJSON();
// one letter an operation, a second apart
const ops: ReplayOp[] = Array.from({ length: 400 }, (_, i) => ({
  authorId: 'a',
  steps: [insert(1 + i, 'x')],
  receivedAt: Date.UTC(2026, 0, 1, 9, 0, 0) + i * 1000,
  meta: { src: 'keyboard', keyCount: 1, charDelta: 1 },
}));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});
afterEach(() => {
  vi.useRealTimers();
});

function played(frames: number[]) {
  const { container, getByRole } = render(<ReplayPlayer ops={ops} names={{ a: 'Wren' }} only="all" />);
  const replay = container.querySelector<HTMLElement>('[data-testid="replay"]')!;
  // the position drawn after each frame
  const positions: number[] = [];
  // from the first stop, at the default speed (120 ms a step)
  act(() => {
    fireEvent.click(getByRole('button', { name: 'Play' }));
  });
  for (const ms of frames) {
    act(() => {
      vi.advanceTimersByTime(ms);
    });
    positions.push(Number(replay.dataset.position));
  }
  return { replay, positions, title: getByRole('button', { name: /^(Play|Pause)$/ }).getAttribute('title') };
}

describe('replay player', () => {
  it('follows the time since play began: a late frame skips the steps it missed, and each frame draws once', async () => {
    // ten frames of 16 ms, then one frame that comes 1.2 s late, then ten more
    const { replay, positions, title } = played([...Array(10).fill(16), 1200, ...Array(10).fill(16)]);
    await Promise.resolve();
    const elapsed = 10 * 16 + 1200 + 10 * 16;
    const at = Number(replay.dataset.position);
    // position 1 is the first stop; a step every 120 ms after it
    expect(at).toBeGreaterThanOrEqual(1 + Math.floor(elapsed / 120) - 1);
    expect(at).toBeLessThanOrEqual(1 + Math.floor(elapsed / 120) + 1);
    // the late frame moved ten steps at once; a frame on time, at most one
    expect(positions[10] - positions[9]).toBeGreaterThanOrEqual(9);
    positions.forEach((p, i) => i > 0 && i !== 10 && expect(p - positions[i - 1]).toBeLessThanOrEqual(1));
    expect(title).toBe('Pause');
  });

  it('stops at the last stop', async () => {
    const { replay } = played([400 * 120 + 500, 16, 16]);
    await Promise.resolve();
    expect(replay.dataset.position).toBe('400');
    expect(replay.dataset.playing).toBe('false');
  });
});
