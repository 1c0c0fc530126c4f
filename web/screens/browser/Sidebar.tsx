import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { BarChart3, ChevronsUpDown, LogOut, Plus, Settings, Trash2 } from 'lucide-react';
import { Wordmark } from '@/screens/Wordmark';
import { isDesktop } from '@/services/bridge';
import { Button } from '@/ui/button';
import { Separator } from '@/ui/separator';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '@/ui/dropdown-menu';
import { cn } from '@/ui/cn';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { NotificationBell } from '../notifications/NotificationBell';
import { NotificationInbox } from '../notifications/NotificationInbox';
import type { NotificationsApi } from '../notifications/useNotifications';
import type { Me, MainView } from './types';

export const DOWNLOAD_URL = 'https://mirel.app/download/windows';

function Slide({ shown, from, children }: { shown: boolean; from: 'left' | 'right'; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.inert = !shown;
  }, [shown]);
  return (
    <div
      ref={ref}
      aria-hidden={!shown}
      className={cn(
        'absolute inset-0 flex flex-col transition-transform duration-200 ease-out motion-reduce:transition-none',
        !shown && 'pointer-events-none',
        shown ? 'translate-x-0' : from === 'left' ? '-translate-x-full' : 'translate-x-full',
      )}
    >
      {children}
    </div>
  );
}

export function Sidebar({
  me,
  workspaceId,
  view,
  inboxOpen,
  inbox,
  manager,
  onToggleInbox,
  onSelectWorkspace,
  onNewWorkspace,
  onSwitchView,
  onOpenDocument,
  onSignOut,
  onAccountSettings,
  accountButtonRef,
  accountDialogOpen = false,
}: {
  me: Me;
  workspaceId: string | null;
  view: MainView;
  inboxOpen: boolean;
  inbox: NotificationsApi;
  manager: boolean;
  onToggleInbox: () => void;
  onSelectWorkspace: (id: string) => void;
  onNewWorkspace: () => void;
  onSwitchView: (view: MainView) => void;
  onOpenDocument: (id: string) => void;
  onSignOut: () => void;
  onAccountSettings: () => void;
  accountButtonRef?: RefObject<HTMLButtonElement>;
  /** A dialog opened from the account menu is showing: the button's tip stays away. */
  accountDialogOpen?: boolean;
}) {
  const workspaceNames = Object.fromEntries(me.workspaces.map((w) => [w.id, w.name]));
  const [menuOpen, setMenuOpen] = useState(false);
  const [accountTip, setAccountTip] = useState(false);
  const desktop = isDesktop();
  const switchButton = (target: MainView, label: string, icon: ReactNode, enabled = false) => (
    <Button
      variant="ghost"
      size="sm"
      className={cn('w-full justify-start text-muted-foreground', view === target && 'bg-background text-foreground shadow-sm')}
      aria-pressed={view === target}
      disabled={!enabled}
      onClick={() => onSwitchView(view === target ? 'documents' : target)}
    >
      {icon}
      {label}
    </Button>
  );

  return (
    <aside className="flex h-full w-60 shrink-0 flex-col border-r bg-muted/60" data-testid="sidebar">
      <div className="flex h-14 items-center justify-between px-4">
        <Wordmark className="text-[44px] text-primary" />
        <NotificationBell unread={inbox.unread} open={inboxOpen} onToggle={onToggleInbox} />
      </div>
      <Separator />
      <div className="relative min-h-0 flex-1 overflow-hidden">
        <Slide shown={!inboxOpen} from="left">
          <div className="scroll-slim min-h-0 flex-1 overflow-y-auto px-2 py-3">
            <p className="px-2 pb-1.5 text-xs font-medium uppercase tracking-wide text-muted-foreground">Workspaces</p>
            <ul className="space-y-0.5" data-testid="workspace-list">
              {me.workspaces.map((w) => {
                const selected = w.id === workspaceId;
                const fresh = (inbox.unreadByWorkspace[w.id] ?? 0) > 0;
                return (
                  <li key={w.id}>
                    <button
                      type="button"
                      aria-current={selected ? 'true' : undefined}
                      onClick={() => onSelectWorkspace(w.id)}
                      className={cn(
                        'flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm transition-colors',
                        selected
                          ? 'bg-background font-medium text-foreground shadow-sm'
                          : 'text-muted-foreground hover:bg-background/70 hover:text-foreground',
                      )}
                    >
                      <span className="min-w-0 flex-1 truncate">{w.name}</span>
                      {fresh && (
                        <Tooltip>
                          <TooltipTrigger asChild>
                            <span aria-label="Something new here" data-testid="workspace-dot" className="h-1.5 w-1.5 shrink-0 rounded-full bg-primary" />
                          </TooltipTrigger>
                          <TooltipContent>Something new here</TooltipContent>
                        </Tooltip>
                      )}
                    </button>
                  </li>
                );
              })}
            </ul>
            <Button variant="ghost" size="sm" className="mt-1 w-full justify-start text-muted-foreground" onClick={onNewWorkspace}>
              <Plus />
              New workspace
            </Button>
          </div>
        </Slide>
        <Slide shown={inboxOpen} from="right">
          <div className="flex min-h-0 flex-1 flex-col pt-3">
            <NotificationInbox inbox={inbox} workspaceNames={workspaceNames} onOpenDocument={onOpenDocument} onBack={onToggleInbox} />
          </div>
        </Slide>
      </div>
      <Separator />
      <div className="space-y-1 p-2">
        {!desktop && (
          <div className="mb-2 rounded-md border border-dashed bg-background/60 p-3 text-xs">
            <p className="font-medium">Write with the editor</p>
            <p className="mt-0.5 text-muted-foreground">Reading and reviewing work here. Writing needs the app.</p>
            <a className="mt-2 inline-block font-medium text-primary underline-offset-4 hover:underline" href={DOWNLOAD_URL} target="_blank" rel="noopener noreferrer">
              Download for Windows
            </a>
          </div>
        )}
        {workspaceId && (
          switchButton('bin', 'Bin', <Trash2 />, true)
        )}
        {workspaceId && manager && (
          switchButton('reports', 'Reports', <BarChart3 />, true)
        )}
        <DropdownMenu open={menuOpen} onOpenChange={setMenuOpen}>
          {/* the tip sits beside the button and stays away while the menu is open, so it never covers an entry */}
          <Tooltip open={accountTip && !menuOpen && !accountDialogOpen} onOpenChange={setAccountTip}>
            <TooltipTrigger asChild>
            <DropdownMenuTrigger asChild>
              <button
                ref={accountButtonRef}
                type="button"
                className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left transition-colors hover:bg-background/70"
              >
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm font-medium">{me.user.name}</span>
                  {!desktop && <span className="block text-xs text-muted-foreground">Read-only in browser</span>}
                </span>
                <ChevronsUpDown className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
              </button>
            </DropdownMenuTrigger>
            </TooltipTrigger>
            <TooltipContent side="right">Account and sign out</TooltipContent>
          </Tooltip>
          <DropdownMenuContent side="top" align="end" className="w-56">
            <div className="px-2 py-1.5">
              <p className="truncate text-sm font-medium">{me.user.name}</p>
              <p className="truncate text-xs text-muted-foreground">{me.user.email}</p>
            </div>
            <DropdownMenuSeparator />
            <DropdownMenuItem onSelect={onAccountSettings}>
              <Settings className="h-4 w-4" /> Account settings
            </DropdownMenuItem>
            <DropdownMenuSeparator />
            <DropdownMenuItem className="text-destructive focus:text-destructive" onSelect={onSignOut}>
              <LogOut className="h-4 w-4" /> Sign out
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
    </aside>
  );
}
