import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { TooltipProvider } from '@/ui/tooltip';
import { NotificationBell } from './NotificationBell';
import { NotificationInbox } from './NotificationInbox';
import type { Notification, NotificationsApi } from './useNotifications';

const at = (ms: number) => new Date(Date.now() - ms).toISOString();
const note = (over: Partial<Notification>): Notification => ({
  id: 'n1', kind: 'approved', actor: 'Eddie', subject: 'Tides', workspaceId: 'w1', read: false, createdAt: at(90 * 60_000), ...over,
});

function inboxOf(notifications: Notification[], extra: Partial<NotificationsApi> = {}): NotificationsApi {
  return {
    notifications,
    unread: notifications.filter((n) => !n.read).length,
    unreadByWorkspace: {},
    hasMore: false,
    reload: vi.fn(),
    markAll: vi.fn(async () => undefined),
    markOne: vi.fn(async () => undefined),
    clearAll: vi.fn(async () => undefined),
    setPaused: vi.fn(),
    ...extra,
  };
}

const renderInbox = (inbox: NotificationsApi, onOpenDocument = vi.fn()) =>
  render(
    <TooltipProvider>
      <NotificationInbox inbox={inbox} workspaceNames={{ w1: 'Newsroom' }} onOpenDocument={onOpenDocument} onBack={vi.fn()} />
    </TooltipProvider>,
  );

it('opens an unread notification with a document and marks only it; a read one without a document does nothing', () => {
  const inbox = inboxOf([note({ id: 'a', docId: 'd1' }), note({ id: 'b', read: true, kind: 'member_joined', subject: 'Newsroom' })]);
  const open = vi.fn();
  renderInbox(inbox, open);
  expect(screen.getByText('Eddie approved Tides')).toBeTruthy();
  expect(screen.getAllByText('1h · Newsroom')).toHaveLength(2);
  fireEvent.click(screen.getByText('Eddie approved Tides'));
  expect(open).toHaveBeenCalledWith('d1');
  expect(inbox.markOne).toHaveBeenCalledWith('a');
  fireEvent.click(screen.getByText('Eddie joined Newsroom'));
  expect(open).toHaveBeenCalledTimes(1);
  expect(inbox.markOne).toHaveBeenCalledTimes(1);
});

it('offers "Mark read" only while something is unread, and tells how many are shown', () => {
  renderInbox(inboxOf([note({ read: true })], { hasMore: true }));
  expect(screen.queryByRole('button', { name: /Mark read/ })).toBeNull();
  expect(screen.getByRole('button', { name: /Clear all/ })).toBeTruthy();
  expect(screen.getByText('Showing the 1 most recent. Clear these to see older ones.')).toBeTruthy();
});

it('ignores a second press of "Clear all" while the first runs', () => {
  let finish!: () => void;
  const clearAll = vi.fn(() => new Promise<void>((r) => (finish = r)));
  renderInbox(inboxOf([note({})], { clearAll }));
  fireEvent.click(screen.getByRole('button', { name: /Clear all/ }));
  fireEvent.click(screen.getByRole('button', { name: /Clear all/ }));
  expect(clearAll).toHaveBeenCalledTimes(1);
  finish();
});

it('caps the bell at 9+ and names the unread count', () => {
  render(
    <TooltipProvider>
      <NotificationBell unread={10} open={false} onToggle={vi.fn()} />
    </TooltipProvider>,
  );
  expect(screen.getByTestId('bell-badge').textContent).toBe('9+');
  expect(screen.getByRole('button').getAttribute('aria-label')).toBe('10 unread');
});
