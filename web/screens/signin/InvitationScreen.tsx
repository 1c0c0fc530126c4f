import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Loader2 } from 'lucide-react';
import { isStrongPassword } from '@/contract/password';
import { acceptInvitationSchema, forgotPasswordSchema, invitationSignupSchema, loginSchema, requestBody } from '@/contract/requests';
import { roleLabels } from '@/contract/roles';
import { apiPath, apiRequest } from '@/services/api';
import { setToken } from '@/services/token';
import { callShell } from '@/services/shell';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { AuthLayout, ErrorBox, NoticeBox, SubmitButton } from './AuthLayout';
import { PasswordChecklist } from './PasswordChecklist';
import { tokenFrom } from './SignInScreen';
import {
  impliesExistingAccount,
  INVITE_PASSWORD_MISSING,
  INVITE_RESET_FAILED,
  invitationJoinErrorText,
  invitationLoadErrorText,
} from './errors';
import { useBusyAction } from '../useBusyAction';
import { dropInvitationFromAddress } from './address';

export interface Invitation {
  email: string;
  workspaceName: string;
  role: string;
  hasAccount: boolean;
}

const roleSentences: Record<string, string> = {
  admin: 'You will run the workspace: its documents, its people and its settings.',
  editor: 'You will brief, assign, review and approve work, and can invite writers.',
  writer: 'You will see every document in the workspace and write the ones assigned to you.',
};

export function invitationDescription(role: string): string {
  const label = (Object.hasOwn(roleLabels, role) ? (roleLabels as Record<string, string>)[role] : role).toLowerCase();
  const sentence = Object.hasOwn(roleSentences, role) ? ` ${roleSentences[role]}` : '';
  return `You have been invited as ${label}.${sentence}`;
}

function workspaceIdOf(answer: unknown): string | null {
  const id = answer && typeof answer === 'object' ? (answer as { workspaceId?: unknown }).workspaceId : undefined;
  return typeof id === 'string' && id ? id : null;
}

export function InvitationScreen({
  token,
  signedIn,
  onAccepted,
  onDismiss,
}: {
  token: string;
  signedIn: boolean;
  onAccepted: (token: string, workspaceId: string | null) => void;
  onDismiss: () => void;
}) {
  const [invitation, setInvitation] = useState<Invitation | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [checklistShown, setChecklistShown] = useState(false);
  const [accountKnown, setAccountKnown] = useState<boolean | undefined>(undefined);
  const [switchedAway, setSwitchedAway] = useState(false);
  const [resetSent, setResetSent] = useState(false);
  const [busy, run] = useBusyAction();
  const nameRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);

  // Once read, the token must not stay in the address bar or the history entry.
  useEffect(() => {
    dropInvitationFromAddress();
  }, [token]);

  useEffect(() => {
    let current = true;
    setInvitation(null);
    setLoadError(null);
    apiRequest<{ invitation: Invitation }>(apiPath`/invitations/${token}`)
      .then((answer) => {
        if (!current) return;
        if (answer && answer.invitation) setInvitation(answer.invitation);
        else setLoadError(invitationLoadErrorText(null));
      })
      .catch((err) => current && setLoadError(invitationLoadErrorText(err)));
    return () => {
      current = false;
    };
  }, [token]);

  const signedInAccept = signedIn && !switchedAway;
  const existingAccount = invitation != null && (accountKnown ?? invitation.hasAccount);
  const formKind = invitation == null ? null : signedInAccept ? 'accept' : existingAccount ? 'existing' : 'new';

  useEffect(() => {
    if (formKind === 'new') nameRef.current?.focus();
    else if (formKind === 'existing') passwordRef.current?.focus();
  }, [formKind]);

  const join = (e?: FormEvent) => {
    e?.preventDefault();
    if (!invitation) return;
    if (formKind === 'new' && !isStrongPassword(password)) {
      setChecklistShown(true);
      setError(INVITE_PASSWORD_MISSING);
      return;
    }
    void run(async () => {
      setError(null);
      let handOver: [string, string | null];
      try {
        if (formKind === 'accept') {
          const accepted = await apiRequest('/invitations/accept', { method: 'POST', body: requestBody(acceptInvitationSchema, { token }) });
          handOver = ['', workspaceIdOf(accepted)];
        } else if (formKind === 'existing') {
          const login = await apiRequest<{ accessToken?: string }>('/auth/login', {
            method: 'POST',
            body: requestBody(loginSchema, { email: invitation.email, password }),
          });
          if (login && typeof login.accessToken === 'string' && login.accessToken) setToken(login.accessToken);
          const accepted = await apiRequest('/invitations/accept', { method: 'POST', body: requestBody(acceptInvitationSchema, { token }) });
          handOver = [tokenFrom(login), workspaceIdOf(accepted)];
        } else {
          const created = await apiRequest<{ accessToken?: string }>('/auth/accept-invitation', {
            method: 'POST',
            body: requestBody(invitationSignupSchema, { token, name: name.trim(), password }),
          });
          handOver = [tokenFrom(created), workspaceIdOf(created)];
        }
      } catch (err) {
        if (impliesExistingAccount(err)) setAccountKnown(true);
        setError(invitationJoinErrorText(err));
        return;
      }
      // The join has succeeded; a failure in what the page does next is not a failed join.
      try {
        onAccepted(...handOver);
      } catch (err) {
        console.error(err);
      }
    });
  };

  const sendReset = () => {
    if (!invitation) return;
    void run(async () => {
      setError(null);
      try {
        await apiRequest('/auth/forgot-password', { method: 'POST', body: requestBody(forgotPasswordSchema, { email: invitation.email }) });
        setResetSent(true);
      } catch {
        setError(INVITE_RESET_FAILED);
      }
    });
  };

  const signInInstead = () => {
    setToken(null);
    // The shell holds the real session: forget it too, so the previous account
    // cannot act after the switch.
    callShell('clear_session', {}).catch(() => undefined);
    setSwitchedAway(true);
    setAccountKnown(true);
    setError(null);
    setPassword('');
  };

  const chooseForm = (known: boolean) => {
    setAccountKnown(known);
    setError(null);
    setPassword('');
  };

  if (loadError != null) {
    return (
      <AuthLayout title="This link is not usable" description={loadError}>
        <Button variant="outline" className="w-full" onClick={onDismiss}>
          Continue to sign in
        </Button>
      </AuthLayout>
    );
  }

  if (invitation == null) {
    return (
      <AuthLayout>
        <div className="flex items-center justify-center gap-2 py-6 text-sm text-muted-foreground" role="status">
          <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
          Checking the invitation…
        </div>
      </AuthLayout>
    );
  }

  const email = invitation.email;
  const title = `Join ${invitation.workspaceName}`;
  const description = invitationDescription(invitation.role);

  if (formKind === 'accept') {
    return (
      <AuthLayout title={title} description={description}>
        <div className="space-y-4">
          <p className="text-sm leading-relaxed">
            The invitation was sent to <strong className="font-semibold">{email}</strong>. Accept it with the account
            you are signed in as.
          </p>
          <ErrorBox>{error}</ErrorBox>
          {error != null && error.includes('sent to') && (
            <Button variant="outline" className="w-full whitespace-normal text-center" onClick={signInInstead} busy={busy}>
              Sign in as {email} instead
            </Button>
          )}
          <SubmitButton busy={busy} type="button" onClick={() => join()}>
            Join workspace
          </SubmitButton>
          <div className="text-center">
            <Button variant="link" className="h-auto p-0 text-muted-foreground" onClick={onDismiss}>
              Not now
            </Button>
          </div>
        </div>
      </AuthLayout>
    );
  }

  const isNew = formKind === 'new';
  return (
    <AuthLayout
      title={title}
      description={description}
      below={
        isNew ? (
          <>
            Already have an account with this address?{' '}
            <Button variant="link" className="h-auto p-0" onClick={() => chooseForm(true)}>
              Sign in instead
            </Button>
          </>
        ) : (
          <>
            No account for this address yet?{' '}
            <Button variant="link" className="h-auto p-0" onClick={() => chooseForm(false)}>
              Create one
            </Button>
          </>
        )
      }
    >
      <form className="space-y-4" onSubmit={join} data-form={formKind}>
        <div className="space-y-1.5">
          <Label htmlFor="invite-email">Email</Label>
          <Input id="invite-email" name="invite-email" type="email" value={email} readOnly disabled />
        </div>
        {isNew && (
          <div className="space-y-1.5">
            <Label htmlFor="invite-name">Your name</Label>
            <Input
              ref={nameRef}
              id="invite-name"
              name="invite-name"
              autoComplete="name"
              required
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
          </div>
        )}
        {/* "Forgot password?" shows beside the label but comes after the submit button in the keyboard's order */}
        <div className="grid grid-cols-[1fr_auto] gap-x-3">
          <Label htmlFor="invite-password" className="col-start-1 row-start-1 self-center">
            {isNew ? 'Choose a password' : 'Your password'}
          </Label>
          <div className="col-span-2 row-start-2 mt-1.5 space-y-1.5">
            <Input
              ref={passwordRef}
              id="invite-password"
              name="invite-password"
              type="password"
              autoComplete={isNew ? 'new-password' : 'current-password'}
              required
              value={password}
              onFocus={() => isNew && setChecklistShown(true)}
              onChange={(e) => {
                setPassword(e.target.value);
                setResetSent(false);
                setError(null);
              }}
            />
            {isNew && <PasswordChecklist value={password} show={checklistShown || password !== ''} />}
          </div>
          <div className="col-span-2 mt-4 space-y-4">
            {!isNew && resetSent && (
              <NoticeBox>
                A link to set a new password is on its way to <strong className="font-semibold">{email}</strong>. Once you
                have set it, open this invitation link again to join.
              </NoticeBox>
            )}
            <ErrorBox>{error}</ErrorBox>
            <SubmitButton busy={busy}>{isNew ? 'Create account and join' : 'Sign in and join'}</SubmitButton>
          </div>
          {!isNew && !resetSent && (
            <button
              type="button"
              className="col-start-2 row-start-1 self-center text-xs font-medium text-muted-foreground hover:text-foreground hover:underline aria-disabled:opacity-50"
              onClick={sendReset}
              aria-disabled={busy || undefined}
            >
              Forgot password?
            </button>
          )}
        </div>
      </form>
    </AuthLayout>
  );
}
