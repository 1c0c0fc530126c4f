import { Bell } from 'lucide-react';
import { Button } from '@/ui/button';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import { badgeCount } from './age';

export function NotificationBell({ unread, open, onToggle }: { unread: number; open: boolean; onToggle: () => void }) {
  const tip = unread > 0 ? `${unread} unread` : 'Notifications';
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button
          variant="ghost"
          size="icon"
          aria-pressed={open}
          aria-label={tip}
          data-testid="notification-bell"
          className={cn('relative h-8 w-8', open && 'bg-accent text-accent-foreground')}
          onClick={onToggle}
        >
          <Bell />
          {unread > 0 && (
            <span
              data-testid="bell-badge"
              className="absolute -right-0.5 -top-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-destructive px-1 text-[10px] font-semibold leading-none text-destructive-foreground"
            >
              {badgeCount(unread)}
            </span>
          )}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{tip}</TooltipContent>
    </Tooltip>
  );
}
