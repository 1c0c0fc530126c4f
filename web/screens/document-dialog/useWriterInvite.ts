import { useState } from 'react';
import { invitationSchema, requestBody } from '@/contract';
import { useCopied } from '@/hooks/useCopied';
import { apiPath, apiRequest } from '@/services/api';
import { invitationLink } from '@/services/appLink';
import { useBusyAction } from '../useBusyAction';

/** Inviting a writer from inside the dialog: the address typed, the request, and the link it answered. */
export function useWriterInvite(workspaceId: string, setError: (text: string | null) => void) {
  const [open, setOpen] = useState(false);
  const [address, setAddress] = useState('');
  const [invited, setInvited] = useState<{ email: string; token: string } | null>(null);
  const [inviting, runInvite] = useBusyAction();
  const [copied, copy] = useCopied();

  const reset = () => {
    setOpen(false);
    setAddress('');
    setInvited(null);
  };

  const invite = () => {
    const email = address.trim();
    if (!email) return;
    void runInvite(async () => {
      setError(null);
      try {
        const answer = await apiRequest<{ invitation?: { token?: unknown } }>(apiPath`/workspaces/${workspaceId}/invitations`, {
          method: 'POST',
          body: requestBody(invitationSchema, { email, role: 'writer' }),
        });
        const token = typeof answer?.invitation?.token === 'string' ? answer.invitation.token : '';
        setInvited({ email, token });
        setAddress('');
        setOpen(false);
      } catch {
        setError('Could not send that invitation.');
      }
    });
  };

  const copyInvitation = () => {
    if (!invited) return;
    copy('invited', invitationLink(invited.token)).catch(() => setError('We could not copy the link. It is shown above to copy by hand.'));
  };

  return { open, setOpen, address, setAddress, invited, inviting, copied: copied === 'invited', invite, copyInvitation, reset };
}

export type WriterInvite = ReturnType<typeof useWriterInvite>;
