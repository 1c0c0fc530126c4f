import { Check, Copy, Loader2, Mail } from 'lucide-react';
import { invitationLink } from '@/services/appLink';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';

// Under the writer's seat: a link that opens an address field, and the link of the invitation sent.
export function InviteRow({
  open,
  address,
  inviting,
  invited,
  copied,
  onOpen,
  onAddress,
  onInvite,
  onCopy,
}: {
  open: boolean;
  address: string;
  inviting: boolean;
  invited: { email: string; token: string } | null;
  copied: boolean;
  onOpen: () => void;
  onAddress: (v: string) => void;
  onInvite: () => void;
  onCopy: () => void;
}) {
  if (open) {
    return (
      <div className="flex items-center gap-2 pt-1">
        <Input
          type="email"
          aria-label="Invite by e-mail"
          placeholder="name@example.com"
          autoFocus
          value={address}
          onChange={(e) => onAddress(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              onInvite();
            }
          }}
        />
        <Button type="button" size="sm" className="h-9" disabled={!address.trim()} busy={inviting} onClick={onInvite}>
          {inviting ? <Loader2 className="animate-spin" aria-hidden /> : <Mail aria-hidden />}
          Invite
        </Button>
      </div>
    );
  }
  if (invited) {
    const link = invitationLink(invited.token);
    return (
      <div className="mt-1 space-y-1.5 rounded-md bg-muted p-3 text-sm" data-testid="invited-box">
        <p>
          Invited <span className="font-medium">{invited.email}</span>. Send them this link - they can be assigned once they have joined.
        </p>
        <div className="flex items-center gap-2">
          <code className="min-w-0 flex-1 break-all font-mono text-xs text-muted-foreground">
            {link}
          </code>
          <Button type="button" variant="outline" size="sm" onClick={onCopy}>
            {copied ? <Check className="text-success" aria-hidden /> : <Copy aria-hidden />}
            {copied ? 'Copied' : 'Copy'}
          </Button>
        </div>
      </div>
    );
  }
  return (
    <button type="button" className="pt-0.5 text-xs font-medium text-muted-foreground underline underline-offset-4 hover:text-foreground" onClick={onOpen}>
      Invite someone who is not here yet
    </button>
  );
}
