import { useState, type FormEvent } from 'react';
import { CircleCheck } from 'lucide-react';
import { isStrongPassword } from '@/contract/password';
import { requestBody, resetPasswordSchema } from '@/contract/requests';
import { apiRequest } from '@/services/api';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { AuthLayout, ErrorBox, SubmitButton } from './AuthLayout';
import { PasswordChecklist } from './PasswordChecklist';
import { CHECKLIST_MISSING, RESET_MISMATCH, resetErrorText } from './errors';
import { useBusyAction } from '../useBusyAction';

export function PasswordResetScreen({ accessToken, onDone }: { accessToken: string; onDone: () => void }) {
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [checklistShown, setChecklistShown] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const [busy, run] = useBusyAction();

  if (done) {
    return (
      <AuthLayout
        icon={<CircleCheck className="mb-1 h-9 w-9 text-success" aria-hidden />}
        title="Password changed"
        description="Sign in with your new one."
      >
        <Button className="w-full" onClick={onDone}>
          Go to sign in
        </Button>
      </AuthLayout>
    );
  }

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!isStrongPassword(password)) {
      setChecklistShown(true);
      setError(CHECKLIST_MISSING);
      return;
    }
    if (repeat !== password) {
      setError(RESET_MISMATCH);
      return;
    }
    void run(async () => {
      setError(null);
      try {
        await apiRequest('/auth/reset-password', { method: 'POST', body: requestBody(resetPasswordSchema, { accessToken, password }) });
      } catch (err) {
        setError(resetErrorText(err));
        return;
      }
      setDone(true);
    });
  };

  return (
    <AuthLayout
      title="Set a new password"
      description="This link works once, and signing in anywhere else will need the new password."
      below={
        <Button variant="link" className="h-auto p-0" onClick={onDone}>
          Cancel
        </Button>
      }
    >
      <form className="space-y-4" onSubmit={submit}>
        <div className="space-y-1.5">
          <Label htmlFor="new-password">New password</Label>
          <Input
            id="new-password"
            name="new-password"
            type="password"
            autoComplete="new-password"
            autoFocus
            required
            value={password}
            onFocus={() => setChecklistShown(true)}
            onChange={(e) => setPassword(e.target.value)}
          />
          <PasswordChecklist value={password} show={checklistShown || password !== ''} />
        </div>
        <div className="space-y-1.5">
          <Label htmlFor="confirm-password">Type it again</Label>
          <Input
            id="confirm-password"
            name="confirm-password"
            type="password"
            autoComplete="new-password"
            required
            value={repeat}
            onChange={(e) => setRepeat(e.target.value)}
          />
          {repeat !== '' && repeat !== password && <p className="text-xs text-muted-foreground">Not a match yet.</p>}
        </div>
        <ErrorBox>{error}</ErrorBox>
        <SubmitButton busy={busy}>Change password</SubmitButton>
      </form>
    </AuthLayout>
  );
}
