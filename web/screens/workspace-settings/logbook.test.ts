import { describe, expect, it } from 'vitest';
import { logEntryText, logQuery, shownCountText } from './logbook';
import { changeError, firstInviteRole, grantable, newLabelColour } from './settingsText';
import { utcMinute } from '@/services/days';
import { ApiError } from '@/services/api';

describe('logEntryText', () => {
  it.each<[string, unknown, string]>([
    ['document.create', { title: 'Launch', number: 7 }, 'raised #7 Launch'],
    ['document.create', undefined, 'raised a document'],
    ['document.delete', { title: 'Old', number: '7' }, 'deleted Old'],
    ['document.unbin', { title: 'Old', number: 3 }, 'restored #3 Old from the bin'],
    ['document.assign', { number: 12 }, 'restaffed #12 a document'],
    ['workspace.bin.empty', { documentsDestroyed: 4 }, 'emptied the bin, destroying 4 documents'],
    ['workspace.bin.empty', {}, 'emptied the bin, destroying several documents'],
    ['workspace.rename', { from: 'A', to: 'B' }, 'renamed the workspace from A to B'],
    ['workspace.rename', { to: 'B' }, 'renamed the workspace to B'],
    ['workspace.rename', null, 'renamed the workspace'],
    ['workspace.delete', {}, 'deleted the workspace'],
    ['workspace.member.role', { role: 'editor' }, "changed a member's role to editor"],
    ['workspace.member.role', {}, "changed a member's role"],
    ['workspace.member.add', { role: 'writer' }, 'added a member as writer'],
    ['workspace.member.remove', {}, 'removed a member'],
    ['workspace.joined', { role: 'writer' }, 'joined as writer'],
    ['invitation.create', { email: 'a@b.test', role: 'writer' }, 'invited a@b.test as writer'],
    ['invitation.create', [], 'invited someone as a member'],
    ['invitation.revoke', { email: 'a@b.test' }, 'revoked the invitation to a@b.test'],
    ['workspace.archive', { title: 'x' }, 'workspace.archive'],
  ])('%s %j reads "%s"', (action, meta, text) => {
    expect(logEntryText(action, meta)).toBe(text);
  });

  it('asks for the range as UTC day bounds, form-encoded, and counts what is shown', () => {
    expect(logQuery('', '')).toBe('limit=50');
    expect(logQuery('2026-03-01', '2026-03-02', 'c/1')).toBe('limit=50&from=2026-03-01T00%3A00%3A00.000Z&to=2026-03-02T23%3A59%3A59.999Z&cursor=c%2F1');
    expect(shownCountText(1, true)).toBe('1 entry, newest first - the whole log');
    expect(shownCountText(50, false)).toBe('50 entries, newest first');
    expect(utcMinute('2026-03-07T09:05:59.123Z')).toBe('2026-03-07 09:05 UTC');
    expect(utcMinute(undefined)).toBe('');
  });
});

describe('workspace settings rules', () => {
  it('colours a new label by the number listed, round the palette', () => {
    expect([0, 3, 8, 9].map(newLabelColour)).toEqual(['#2563eb', '#dc2626', '#2563eb', '#16a34a']);
  });

  it('offers the roles each role may grant, writer first to invite', () => {
    expect([grantable('admin'), grantable('editor'), grantable('writer'), grantable(undefined)]).toEqual([['admin', 'editor', 'writer'], ['writer'], [], []]);
    expect([firstInviteRole('admin'), firstInviteRole('editor'), firstInviteRole(null)]).toEqual(['writer', 'writer', 'writer']);
  });

  it.each<[unknown, string]>([
    [new ApiError(409, { error: 'label_exists' }), 'There is already a label with that name here.'],
    [new ApiError(409, { error: 'already_a_member' }), 'That person is already in this workspace.'],
    [new ApiError(409, { error: 'last_admin', message: 'x' }), 'This is the only admin - please make somebody else an admin first.'],
    [new ApiError(403, { error: 'forbidden' }), 'That is not a role you can grant.'],
    [new ApiError(429, { error: 'slow_down', message: 'Wait a minute.' }), 'Wait a minute.'],
    [new Error('offline'), 'That did not go through. Please try again in a moment.'],
  ])('%o reads "%s"', (err, text) => {
    expect(changeError(err)).toBe(text);
  });
});
