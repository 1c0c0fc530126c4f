import { ArrowLeft, Check, Trash2 } from 'lucide-react';
import { notificationText } from '@/contract';
import { Button } from '@/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import { formatAge } from './age';
import { useBusyAction } from '../useBusyAction';
import type { Notification, NotificationsApi } from './useNotifications';

export function NotificationInbox({
  inbox,
  workspaceNames,
  onOpenDocument,
  onBack,
}: {
  inbox: NotificationsApi;
  workspaceNames: Record<string, string>;
  onOpenDocument: (docId: string) => void;
  onBack: () => void;
}) {
  const [busy, run] = useBusyAction();
  const press = (n: Notification) => {
    if (n.docId) onOpenDocument(n.docId);
    if (!n.read) void run(() => inbox.markOne(n.id));
  };
  const list = inbox.notifications;

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="notification-inbox">
      <div className="flex items-center gap-1 px-2 pb-2">
        <Tooltip>
          <TooltipTrigger asChild>
            <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Back to workspaces" onClick={onBack}>
              <ArrowLeft />
            </Button>
          </TooltipTrigger>
          <TooltipContent>Back to workspaces</TooltipContent>
        </Tooltip>
        <span className="text-xs font-medium uppercase tracking-wide text-muted-foreground">Notifications</span>
      </div>
      {list.length > 0 && (
        <div className="flex items-center gap-1 px-2 pb-2">
          {inbox.unread > 0 && (
            <Button variant="ghost" size="sm" className="h-7 px-2" busy={busy} onClick={() => void run(inbox.markAll)}>
              <Check /> Mark read
            </Button>
          )}
          {/* at the far end: when "Mark read" goes, what clears everything never slides under the pointer */}
          <Button variant="ghost" size="sm" className="ml-auto h-7 px-2" busy={busy} onClick={() => void run(inbox.clearAll)}>
            <Trash2 /> Clear all
          </Button>
        </div>
      )}
      <div className="scroll-slim min-h-0 flex-1 overflow-y-auto px-2">
        {list.length === 0 ? (
          <p className="px-2 py-8 text-center text-sm text-muted-foreground">Nothing waiting on you.</p>
        ) : (
          <ul className="space-y-0.5 pb-2">
            {list.map((n) => {
              const ws = workspaceNames[n.workspaceId];
              return (
                <li key={n.id}>
                  <button
                    type="button"
                    data-unread={!n.read}
                    onClick={() => press(n)}
                    className={cn(
                      'relative w-full rounded-md px-2.5 py-2 text-left text-[13px] leading-snug transition-colors hover:bg-background',
                      !n.read && 'bg-primary/10',
                    )}
                  >
                    {!n.read && <span className="absolute left-1 top-3 h-1.5 w-1.5 rounded-full bg-primary" aria-label="unread" />}
                    <span className={cn('block break-words pl-1', !n.read && 'font-medium')}>{notificationText(n)}</span>
                    <span className="mt-0.5 block pl-1 text-xs text-muted-foreground">
                      {formatAge(n.createdAt)}
                      {ws ? ` · ${ws}` : ''}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
        {inbox.hasMore && (
          <p className="px-2 pb-3 text-xs text-muted-foreground">
            Showing the {list.length} most recent. Clear these to see older ones.
          </p>
        )}
      </div>
    </div>
  );
}
