import { describe, expect, it } from 'vitest';
import type { Holder, ServerFrameOf } from '@/contract';
import { holderStep } from './holder';
import type { Holding } from './holder';

const here: Holding = { holdsHere: true, movedAway: false };
const away: Holding = { holdsHere: false, movedAway: true };
const holder = (userId: string, state: Holder['state'] = 'active'): Holder => ({ userId, name: userId === 'me' ? 'Me' : 'Ann', state });
const held = (h: Holder | null, youHold: boolean): ServerFrameOf<'holder'> => ({ t: 'holder', holder: h, youHold });
const lost = (reason: ServerFrameOf<'holder_lost'>['reason']): ServerFrameOf<'holder_lost'> => ({ t: 'holder_lost', reason, byName: 'Ann' });

describe('who holds the document', () => {
  it.each([
    ['this session holds it: what waits goes out, editing is back here', held(holder('me'), true), away, { holdsHere: true, movedAway: false }, true, null],
    ['somebody else holds it: what could not be sent is given up', held(holder('ann'), false), here, { holdsHere: false, movedAway: false }, false, { kind: 'handed', byName: 'Ann' }],
    ["the writer's other window holds it: the text waits here", held(holder('me'), false), away, { holdsHere: false, movedAway: true }, false, null],
    ['nobody holds it: nothing is given up', held(holder('ann', 'released'), false), here, { holdsHere: false, movedAway: false }, false, null],
    ['no holder at all', held(null, false), here, { holdsHere: false, movedAway: false }, false, null],
    ['lost to the other window: the text waits for editing to come back', lost('moved'), here, { holdsHere: false, movedAway: true }, false, null],
    ['lost to somebody else: the text is given up', lost('accepted'), away, { holdsHere: false, movedAway: true }, false, { kind: 'handed', byName: 'Ann' }],
  ] as const)('%s', (_name, frame, was, holding, send, giveUp) => {
    const step = holderStep(frame, was, 'me', 5);
    expect(step.holding).toEqual(holding);
    expect(step.send).toBe(send);
    expect(step.giveUp).toEqual(giveUp);
  });

  it('a lost hold says why and by whom, and that this page holds it no more', () => {
    expect(holderStep(lost('admin'), here, 'me', 5).view).toEqual({ holderLost: { reason: 'admin', byName: 'Ann', at: 5 }, youHold: false });
  });
});
