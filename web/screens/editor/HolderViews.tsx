import { Eye, LoaderCircle, Lock, MonitorSmartphone, PenLine, ShieldAlert } from 'lucide-react';
import type { Holder } from '@/contract';
import type { UnsentCause, UnsentText } from '@/session/documentSession';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { formatDuration, formatSeconds, isCooldownActive, isFree, secondsLeft } from '@/session/holder';
import { useNow } from '@/hooks/useNow';

const preventFocusLoss = (e: React.MouseEvent) => e.preventDefault();

export interface HolderBannerProps {
  holder: Holder | null;
  youHold: boolean;
  eligible: boolean;
  readOnlyReason?: string | null;
  cooldownUntil: number | null;
  awaitingReply: boolean;
  isAdmin: boolean;
  onRequest: () => void;
  onClaim: () => void;
  onForce: () => void;
}

export function HolderBanner(p: HolderBannerProps) {
  const now = useNow(!!p.cooldownUntil || !!p.holder?.pending);
  if (p.youHold || p.readOnlyReason === 'web_read_only') return null;
  const notAssigned = !p.eligible && p.readOnlyReason === 'insufficient_role'
    ? <span className="ml-auto text-xs text-muted-foreground">This document is not assigned to you.</span>
    : null;
  if (isFree(p.holder)) {
    return (
      <div className="flex items-center gap-2 border-b bg-muted px-4 py-2 text-sm" data-banner="free">
        <PenLine className="h-4 w-4" aria-hidden />
        <span>Nobody is editing this document.</span>
        {p.eligible ? <Button size="sm" onMouseDown={preventFocusLoss} onClick={p.onClaim}>Start editing</Button> : null}
        {notAssigned}
      </div>
    );
  }
  const holder = p.holder!;
  const pending = holder.pending;
  const requestLeft = formatSeconds(secondsLeft(pending?.expiresAt, now));
  const cooldown = isCooldownActive(p.cooldownUntil, now);
  const cooldownText = formatDuration(secondsLeft(p.cooldownUntil, now));
  return (
    <div className="flex flex-wrap items-center gap-2 border-b bg-warning/10 px-4 py-2 text-sm" data-banner="held">
      <Eye className="h-4 w-4" aria-hidden />
      <span>
        <span className="font-medium">{holder.name}</span>
        {holder.state === 'idle' ? ' has this open, and has paused' : ' is editing this'}
      </span>
      {pending ? (
        <span className="text-muted-foreground">
          {p.awaitingReply ? `Waiting for an answer - ${requestLeft}` : `${pending.requesterName} has asked for it`}
          {p.awaitingReply
            ? ` ${pending.silenceGrants ? 'No answer and it comes to you.' : 'They are working, so no answer means it stays with them.'}`
            : null}
        </span>
      ) : null}
      <span className="ml-auto flex items-center gap-2">
        {p.eligible && !pending && !cooldown ? (
          <Button size="sm" onMouseDown={preventFocusLoss} onClick={p.onRequest}>Request edit access</Button>
        ) : null}
        {p.eligible && p.awaitingReply ? (
          <span className="inline-flex items-center gap-1 text-xs"><LoaderCircle className="h-3.5 w-3.5 animate-spin" aria-hidden />{requestLeft}</span>
        ) : null}
        {p.eligible && cooldown ? (
          <TooltipProvider>
            <Tooltip>
              <TooltipTrigger asChild>
                <span className="inline-flex items-center gap-1 text-xs" data-cooldown>
                  <Lock className="h-3.5 w-3.5" aria-hidden />
                  {`Ask again in ${cooldownText}`}
                </span>
              </TooltipTrigger>
              <TooltipContent>{`You can ask again in ${cooldownText}, or sooner if they stop working.`}</TooltipContent>
            </Tooltip>
          </TooltipProvider>
        ) : null}
        {p.isAdmin ? <Button size="sm" variant="ghost" onMouseDown={preventFocusLoss} onClick={p.onForce}>Take over</Button> : null}
        {notAssigned}
      </span>
    </div>
  );
}

export function EditRequestPopup({ holder, onRespond }: { holder: Holder | null; onRespond: (accept: boolean) => void }) {
  const pending = holder?.pending;
  const now = useNow(!!pending);
  if (!pending) return null;
  return (
    <div role="dialog" aria-label="Edit request" className="fixed right-4 top-4 z-40 w-80 rounded-lg border bg-popover p-4 text-sm shadow-lg">
      <div className="flex items-start gap-2">
        <ShieldAlert className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />
        <div className="grid gap-1">
          <p><span className="font-medium">{pending.requesterName}</span> wants to edit this</p>
          <p className="text-muted-foreground">
            {pending.silenceGrants ? 'If you do nothing, it passes to them.' : 'If you do nothing, it stays with you.'}
          </p>
          <p className="text-xs tabular-nums">{formatSeconds(secondsLeft(pending.expiresAt, now))}</p>
        </div>
      </div>
      <div className="mt-3 flex gap-2">
        <Button size="sm" onMouseDown={preventFocusLoss} onClick={() => onRespond(true)}>Hand over</Button>
        <Button size="sm" variant="secondary" onMouseDown={preventFocusLoss} onClick={() => onRespond(false)}>Not now</Button>
      </div>
      <p className="mt-2 text-xs text-muted-foreground">Carry on writing if you like - working on it keeps it yours.</p>
    </div>
  );
}

export function EditingElsewhereBar({ onClaim, unsavedHere = false }: { onClaim: () => void; unsavedHere?: boolean }) {
  return (
    <div className={cn('flex items-center gap-2 border-b px-4 py-2 text-sm', unsavedHere ? 'bg-warning/10' : 'bg-muted')} data-banner="elsewhere">
      <PenLine className="h-4 w-4" aria-hidden />
      <span>
        You are editing this document somewhere else. This one is read-only.
        {unsavedHere ? (
          <>
            {' '}
            <span className="font-medium" data-unsaved-here>What you typed here is not saved yet: Move editing here saves it.</span>
          </>
        ) : null}
      </span>
      <Button size="sm" onMouseDown={preventFocusLoss} onClick={onClaim}>Move editing here</Button>
    </div>
  );
}

export function HolderPresence({ holder }: { holder: Holder | null }) {
  if (!holder?.userId || holder.state === 'released' || holder.state === 'disconnected') return null;
  const idle = holder.state === 'idle';
  return (
    <span className="inline-flex items-center gap-1.5 text-xs">
      <span className={cn('h-2 w-2 rounded-full', idle ? 'bg-muted-foreground' : 'animate-pulse bg-success')} aria-hidden />
      <span className="font-medium">{holder.name}</span>
      <span>{idle ? 'has paused' : 'is writing'}</span>
    </span>
  );
}

export function ViewOnlyBadge() {
  return (
    <Badge variant="warning" className="gap-1">
      <Eye className="h-3 w-3" aria-hidden />
      View only
    </Badge>
  );
}

export function WebReadOnlyBar() {
  return (
    <div className="flex items-start gap-2 border-b bg-warning/10 px-4 py-2 text-sm">
      <MonitorSmartphone className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />
      <p>
        <span className="font-medium">Writing happens in the desktop app.</span>
        {' That is where the writing is recorded, so the document can show how it was written. The text is read-only here. '}
        <span className="font-medium">You can still comment.</span>
      </p>
    </div>
  );
}

// Why a text did not save, in the words of what happened.
export function unsentReason(cause: UnsentCause): string {
  switch (cause.kind) {
    case 'refused':
      return 'The server refused this, so it was not saved.';
    case 'handed':
      return `This did not save before the document passed to ${cause.byName || 'somebody else'}.`;
    case 'changed':
      return 'This did not save: the document changed on the server before it could be sent.';
    case 'signin':
      return 'This did not save before your sign-in ended.';
    case 'moved':
      return 'This was typed here before editing moved to your other window, and did not save.';
    case 'left':
      return 'This did not save before the document was closed.';
  }
}

export interface UnsentTextBarProps {
  items: UnsentText[];
  // put back only while the editor accepts input
  canPutBack: boolean;
  onPutBack: (id: number) => void;
  onCopy: (text: string) => void;
  onDismiss: (id: number) => void;
}

// Every text that did not save, each until the writer dismisses it.
export function UnsentTextBar({ items, canPutBack, onPutBack, onCopy, onDismiss }: UnsentTextBarProps) {
  if (!items.length) return null;
  return (
    <div className="max-h-48 shrink-0 overflow-y-auto border-b bg-warning/10 text-sm" data-banner="unsent" role="region" aria-label="Text that did not save">
      {items.map((item) => (
        <div key={item.id} className="flex items-start gap-2 px-4 py-2" data-unsent-item={item.id}>
          <p className="min-w-0 flex-1">
            <span className="font-medium">{unsentReason(item.cause)}</span>{' '}
            <em className="whitespace-pre-line break-words">{item.text}</em>
          </p>
          <Button
            size="sm"
            onMouseDown={preventFocusLoss}
            onClick={() => onPutBack(item.id)}
            disabled={!canPutBack}
            title={canPutBack ? 'Put this text back at the caret' : 'You can put it back once the document is open for your editing'}
          >
            Put back
          </Button>
          <Button size="sm" variant="secondary" onMouseDown={preventFocusLoss} onClick={() => onCopy(item.text)}>Copy</Button>
          <Button size="sm" variant="ghost" onMouseDown={preventFocusLoss} onClick={() => onDismiss(item.id)}>Dismiss</Button>
        </div>
      ))}
    </div>
  );
}
