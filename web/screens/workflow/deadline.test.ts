import { ApiError } from '@/services/api';
import { describe, expect, it } from 'vitest';
import { computeDeadline } from './deadline';
import { barCase, transitionBody, transitionErrorText } from './moves';

const now = Date.parse('2026-03-10T09:00:00.000Z');
const endOf = (day: string) => `${day}T23:59:59.999Z`;

describe('deadline', () => {
  it.each([
    [endOf('2026-03-10'), 'Due today'],
    [endOf('2026-03-11'), 'Due tomorrow'],
    [endOf('2026-03-12'), '2d left'],
    [new Date(now - 12 * 3_600_000).toISOString(), '1d overdue'],
  ])('due %s reads %s', (due, text) => expect(computeDeadline(null, due, false, now).text).toBe(text));

  it('shows no deadline without a due time', () => {
    expect(computeDeadline('2026-03-01T00:00:00.000Z', null, false, now)).toEqual({ text: 'No deadline', overdue: false, bar: null });
  });

  it('shows a done document as its UTC date, without a bar, even when overdue', () => {
    const d = computeDeadline('2026-01-01T00:00:00.000Z', endOf('2026-02-03'), true, now);
    expect(d.overdue).toBe(false);
    expect(d.bar).toBeNull();
    expect(d.text).toBe(new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', timeZone: 'UTC' }).format(Date.parse(endOf('2026-02-03'))));
  });

  it('fills the bar by elapsed share, fully when overdue or when due is not after start', () => {
    const start = new Date(now - 86_400_000).toISOString();
    const due = new Date(now + 3 * 86_400_000).toISOString();
    expect(computeDeadline(start, due, false, now).bar).toBe(25);
    expect(computeDeadline(new Date(now + 86_400_000).toISOString(), due, false, now).bar).toBe(0);
    expect(computeDeadline(due, due, false, now).bar).toBe(100);
    const past = new Date(now - 1000).toISOString();
    expect(computeDeadline(start, past, false, now)).toMatchObject({ overdue: true, bar: 100 });
  });
});

describe('workflow moves', () => {
  it.each([
    [{ status: 'in_progress', isAssignee: true, runsWork: false, approvesOwnWork: true }, 'markApproved'],
    [{ status: 'in_progress', isAssignee: true, runsWork: true }, 'sendForReview'],
    [{ status: 'in_progress', isAssignee: false, runsWork: false }, 'none'],
    [{ status: 'in_review', isAssignee: true, runsWork: true }, 'review'],
    [{ status: 'in_review', isAssignee: false, runsWork: false }, 'waiting'],
    [{ status: 'approved', isAssignee: false, runsWork: true }, 'reopen'],
    [{ status: 'approved', isAssignee: true, runsWork: false }, 'none'],
    [{ status: 'unassigned', isAssignee: false, runsWork: true }, 'assignWriter'],
    [{ status: '', isAssignee: false, runsWork: true }, 'none'],
  ])('%o offers %s', (inputs, kind) => expect(barCase(inputs).kind).toBe(kind));

  it('reports refused moves by code', () => {
    const e = (error: string) => new ApiError(409, { error });
    expect(transitionErrorText(e('nothing_written'), 'approved')).toBe('There is nothing written yet to approve.');
    expect(transitionErrorText(e('nothing_written'), 'in_review')).toBe('There is nothing written yet to send for review.');
    expect(transitionErrorText(e('forbidden'), 'approved')).toBe('Only an admin or an editor can do that.');
    expect(transitionErrorText(e('not_assigned'), 'in_review')).toBe('Only the writer assigned to this document can send it for review.');
    expect(transitionErrorText(new Error('offline'), 'approved')).toBe('That change could not be made.');
  });

  it('sends a blank note as none', () => {
    expect(transitionBody('in_progress', '   ')).toEqual({ to: 'in_progress' });
    expect(transitionBody('in_progress', ' fix intro ')).toEqual({ to: 'in_progress', note: 'fix intro' });
  });
});
