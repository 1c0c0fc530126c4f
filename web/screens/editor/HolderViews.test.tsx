import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { EditingElsewhereBar, HolderBanner, UnsentTextBar, unsentReason } from './HolderViews';
import type { HolderBannerProps } from './HolderViews';
import { formatDuration, isEditingElsewhere, secondsLeft } from '@/session/holder';
import { holderLostMessage, rejectMessage, takeoverMessage } from './messages';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const base: HolderBannerProps = {
  holder: { userId: 'other', name: 'Ada', state: 'active' },
  youHold: false,
  eligible: true,
  readOnlyReason: null,
  cooldownUntil: null,
  awaitingReply: false,
  isAdmin: false,
  onRequest: () => {},
  onClaim: () => {},
  onForce: () => {},
};

describe('countdowns', () => {
  it.each([
    [61, '2 min'],
    [60, '1 min'],
    [59, '59s'],
    [0, '0s'],
  ])('%s seconds read %s', (s, text) => expect(formatDuration(s)).toBe(text));

  it('rounds up and never goes below 0', () => {
    expect(secondsLeft(10_001, 0)).toBe(11);
    expect(secondsLeft(5, 10)).toBe(0);
    expect(secondsLeft(null, 10)).toBe(0);
  });
});

describe('holder banner', () => {
  it('offers the request again once the cooldown runs out, without any frame', () => {
    vi.useFakeTimers();
    render(<HolderBanner {...base} cooldownUntil={Date.now() + 61_000} />);
    expect(screen.getByText('Ask again in 2 min')).toBeTruthy();
    act(() => void vi.advanceTimersByTime(2_500));
    expect(screen.getByText('Ask again in 59s')).toBeTruthy();
    act(() => void vi.advanceTimersByTime(60_000));
    expect(screen.getByRole('button', { name: 'Request edit access' })).toBeTruthy();
  });

  it('shows Take over to an administrator who is not eligible, and the not-assigned note', () => {
    const onForce = vi.fn();
    render(<HolderBanner {...base} eligible={false} isAdmin readOnlyReason="insufficient_role" onForce={onForce} />);
    expect(screen.queryByRole('button', { name: 'Request edit access' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Take over' }));
    expect(onForce).toHaveBeenCalled();
    expect(screen.getByText('This document is not assigned to you.')).toBeTruthy();
  });

  it('is empty for the holder and offers Start editing on a free document', () => {
    const { container, rerender } = render(<HolderBanner {...base} youHold />);
    expect(container.textContent).toBe('');
    const onClaim = vi.fn();
    rerender(<HolderBanner {...base} holder={{ userId: 'x', name: 'X', state: 'released' }} onClaim={onClaim} />);
    fireEvent.click(screen.getByRole('button', { name: 'Start editing' }));
    expect(onClaim).toHaveBeenCalled();
  });

  it('tells the waiting requester what silence means', () => {
    render(
      <HolderBanner
        {...base}
        awaitingReply
        holder={{ ...base.holder!, pending: { requesterId: 'me', requesterName: 'Me', expiresAt: Date.now() + 9_500, silenceGrants: false } }}
      />,
    );
    expect(screen.getByText(/Waiting for an answer - 10s/).textContent).toContain('They are working, so no answer means it stays with them.');
  });

  it('knows editing elsewhere only for the same, present, eligible user', () => {
    const c = { holder: { userId: 'me', name: 'Me', state: 'active' as const }, youHold: false, userId: 'me', eligible: true, cooldownUntil: null };
    expect(isEditingElsewhere(c)).toBe(true);
    expect(isEditingElsewhere({ ...c, holder: { ...c.holder, state: 'disconnected' } })).toBe(false);
    expect(isEditingElsewhere({ ...c, youHold: true })).toBe(false);
  });

  it('lists every unsent text as text, never as markup, each with its own reason and remedies', () => {
    const put: number[] = [];
    const items = [
      { id: 1, text: '<b>x</b>', cause: { kind: 'refused', reason: 'rate' }, at: 0 },
      { id: 2, text: 'second', cause: { kind: 'handed', byName: 'Ada' }, at: 0 },
    ] as const;
    const { rerender } = render(<UnsentTextBar items={[...items]} canPutBack onPutBack={(id) => put.push(id)} onCopy={() => {}} onDismiss={() => {}} />);
    expect(screen.getByText('<b>x</b>').tagName).toBe('EM');
    expect(screen.getByText('This did not save before the document passed to Ada.')).toBeTruthy();
    screen.getAllByRole('button', { name: 'Put back' })[1].click();
    expect(put).toEqual([2]);
    rerender(<UnsentTextBar items={[...items]} canPutBack={false} onPutBack={() => {}} onCopy={() => {}} onDismiss={() => {}} />);
    expect(screen.getAllByRole('button', { name: 'Put back' }).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });
});

describe('text that waits or did not save', () => {
  it.each([
    [{ kind: 'refused', reason: 'rate' }, 'The server refused this, so it was not saved.'],
    [{ kind: 'signin' }, 'This did not save before your sign-in ended.'],
    [{ kind: 'moved' }, 'This was typed here before editing moved to your other window, and did not save.'],
    [{ kind: 'left' }, 'This did not save before the document was closed.'],
  ] as const)('%o reads %s', (cause, text) => {
    expect(unsentReason(cause)).toBe(text);
  });

  it('the editing-elsewhere bar says when text typed here waits for Move editing here', () => {
    const { rerender } = render(<EditingElsewhereBar onClaim={() => {}} />);
    expect(screen.queryByText(/not saved/)).toBeNull();
    rerender(<EditingElsewhereBar onClaim={() => {}} unsavedHere />);
    expect(screen.getByText('What you typed here is not saved yet: Move editing here saves it.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Move editing here' })).toBeTruthy();
  });
});

describe('messages', () => {
  it('names They and Somebody when no name is given', () => {
    expect(takeoverMessage('rejected')?.text).toBe('They is still working. You can ask again in a couple of minutes, or sooner if they stop.');
    expect(holderLostMessage('timed_out')).toBe('Somebody took over while you were away. Everything you wrote is saved.');
    expect(holderLostMessage('moved')).toBeNull();
    expect(takeoverMessage('whatever')).toBeNull();
  });

  it('has no message for stale_version and a generic one for the rest', () => {
    expect(rejectMessage('stale_version')).toBeNull();
    expect(rejectMessage('seq_violation')).toBe('The server refused that change (seq_violation).');
  });
});
