import { describe, expect, it } from 'vitest';
import type { Step } from '@tiptap/pm/transform';
import { DEGRADED_AFTER_MS } from '@/contract';
import { typingWindow } from './testing/typing';
import { Outbox, overdueMs } from './inFlight';

const steps = (n: number) => Array.from({ length: n }, () => ({}) as Step);
const typed = (keyCount: number, steps: number) => typingWindow(steps, keyCount);

describe('the envelope in flight', () => {
  it('is ended by its own answer only: none in flight, or another seq, is ignored and leaves it in flight', () => {
    const box = new Outbox();
    expect(box.answer({ t: 'ops_ack' })).toMatch(/no envelope in flight/);
    box.send(steps(2), 7, 0, null);
    expect(box.answer({ t: 'ops_ack', seq: 6 })).toMatch(/envelope 6 came while 7/);
    expect(box.inFlight?.seq).toBe(7);
    const answered = box.answer({ t: 'ops_reject', reason: 'rate', seq: 7 });
    expect(typeof answered === 'object' && answered.steps).toHaveLength(2);
    expect(box.inFlight).toBeNull();
    // an answer that names no seq answers the one in flight
    box.send(steps(1), 8, 0, null);
    expect(typeof box.answer({ t: 'ops_ack' })).toBe('object');
  });

  it('counts as uncertain once its socket goes, across several losses, and is handed whole to the next session', () => {
    const box = new Outbox();
    box.send(steps(2), 1, 0, typed(3, 2));
    expect(box.uncertain.count).toBe(2);
    box.socketLost();
    expect(box.inFlight).toBeNull();
    box.send(steps(1), 2, 0, typed(1, 1));
    box.socketLost();
    expect(box.uncertain).toMatchObject({ count: 3, window: { keyCount: 4, steps: 3 } });
    box.send(steps(4), 3, 0, typed(4, 4));
    // the one in flight when the session changes is as uncertain as those lost before it
    const handed = box.takeUncertain();
    expect(handed).toMatchObject({ count: 7, window: { keyCount: 8 } });
    expect(box.inFlight).toBeNull();
    expect(box.uncertain).toEqual({ count: 0, window: null });
  });

  it('given up by the editor, stays in flight for its answer but is nobody\'s to carry', () => {
    const box = new Outbox();
    box.send(steps(2), 1, 0, typed(2, 2));
    box.orphan();
    expect(box.inFlight?.orphaned).toBe(true);
    expect(box.uncertain.count).toBe(0);
    box.socketLost();
    expect(box.takeUncertain()).toEqual({ count: 0, window: null });
  });

  it('is overdue only past the time its answer could still be told apart', () => {
    const box = new Outbox();
    expect(overdueMs(box.inFlight, 1e9)).toBeNull();
    box.send(steps(1), 1, 1000, null);
    expect(overdueMs(box.inFlight, 1000 + DEGRADED_AFTER_MS)).toBeNull();
    expect(overdueMs(box.inFlight, 1001 + DEGRADED_AFTER_MS)).toBe(DEGRADED_AFTER_MS + 1);
  });
});
