import { useEffect, useRef, useState, type FormEvent } from 'react';
import { ArrowLeft, MailCheck } from 'lucide-react';
// the contract's parts the sign-in uses, not all of it: the start evaluates less
import { isStrongPassword } from '@/contract/password';
import { forgotPasswordSchema, loginSchema, requestBody, signupSchema } from '@/contract/requests';
import { apiRequest } from '@/services/api';
import { isDesktop } from '@/services/bridge';
import { DESKTOP_TOKEN } from '@/services/token';
import { Button } from '@/ui/button';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { cn } from '@/ui/cn';
import { AuthLayout, ErrorBox, NoticeBox, SubmitButton } from './AuthLayout';
import { PasswordChecklist } from './PasswordChecklist';
import { CHECKLIST_MISSING, CONFIRM_DEFAULT_NOTICE, CONFIRMED_NOTICE, signInErrorText } from './errors';
import { useBusyAction } from '../useBusyAction';

export type SignInMode = 'login' | 'signup' | 'forgot';

const heads: Record<SignInMode, { title: string; description: string; submit: string }> = {
  login: { title: 'Welcome back', description: 'Sign in to continue writing.', submit: 'Sign in' },
  signup: {
    title: 'Create your account',
    description: 'Free. Create a workspace once you are in, or join one from an invitation link.',
    submit: 'Create account',
  },
  forgot: { title: 'Reset your password', description: 'We will email you a link to set a new one.', submit: 'Email me a link' },
};

interface AuthAnswer {
  status?: string;
  message?: string;
  accessToken?: string;
}

/** The token handed on after sign-in: the answer's, else the mode's placeholder. */
export function tokenFrom(answer: { accessToken?: unknown } | null | undefined): string {
  if (answer && typeof answer.accessToken === 'string' && answer.accessToken) return answer.accessToken;
  return isDesktop() ? DESKTOP_TOKEN : '';
}

export function SignInScreen({
  confirmed = false,
  initialMode = 'login',
  onAuthenticated,
}: {
  confirmed?: boolean;
  initialMode?: 'login' | 'signup';
  onAuthenticated: (token: string) => void;
}) {
  const [mode, setMode] = useState<SignInMode>(initialMode);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(confirmed ? CONFIRMED_NOTICE : null);
  const [linkSent, setLinkSent] = useState(false);
  const [checklistShown, setChecklistShown] = useState(false);
  const [busy, run] = useBusyAction();
  const head = heads[mode];
  const emailField = useRef<HTMLInputElement>(null);
  // The reset form asks for the address first; the button that opened it is gone.
  useEffect(() => {
    if (mode === 'forgot') emailField.current?.focus();
  }, [mode]);

  const switchTo = (next: SignInMode) => {
    setMode(next);
    setError(null);
    setNotice(null);
    setLinkSent(false);
    setChecklistShown(false);
    if (next !== 'login') setPassword('');
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (mode === 'signup' && !isStrongPassword(password)) {
      setChecklistShown(true);
      setError(CHECKLIST_MISSING);
      return;
    }
    void run(async () => {
      setError(null);
      setNotice(null);
      let answer: AuthAnswer;
      try {
        if (mode === 'forgot') {
          await apiRequest('/auth/forgot-password', { method: 'POST', body: requestBody(forgotPasswordSchema, { email }) });
          setLinkSent(true);
          return;
        }
        answer =
          mode === 'login'
            ? await apiRequest<AuthAnswer>('/auth/login', { method: 'POST', body: requestBody(loginSchema, { email, password }) })
            : await apiRequest<AuthAnswer>('/auth/signup', { method: 'POST', body: requestBody(signupSchema, { email, password, name }) });
      } catch (err) {
        setError(signInErrorText(err));
        return;
      }
      if (answer?.status === 'confirmation_required') {
        setNotice(typeof answer.message === 'string' && answer.message ? answer.message : CONFIRM_DEFAULT_NOTICE);
        setMode('login');
        setPassword('');
        setChecklistShown(false);
        return;
      }
      onAuthenticated(tokenFrom(answer));
    });
  };

  if (linkSent) {
    return (
      <AuthLayout title={head.title} description={head.description}>
        <div className="flex flex-col items-center gap-3 rounded-md border border-primary/40 bg-primary/10 px-4 py-5 text-center">
          <MailCheck className="h-8 w-8 text-primary" aria-hidden />
          <p className="font-medium">Check your inbox</p>
          <p className="text-sm text-muted-foreground">
            If <strong className="font-semibold text-foreground">{email}</strong> has an account, a link to set a new
            password is on its way. It expires in an hour, and it only works once.
          </p>
        </div>
        <Button variant="outline" className="mt-4 w-full" onClick={() => switchTo('login')}>
          <ArrowLeft /> Back to sign in
        </Button>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout
      title={head.title}
      description={head.description}
      below={
        <Button variant="link" className="h-auto p-0" onClick={() => switchTo(mode === 'login' ? 'signup' : 'login')}>
          {mode === 'login' ? 'Create a free account' : 'Back to sign in'}
        </Button>
      }
    >
      <form className="space-y-4" onSubmit={submit} data-mode={mode}>
        {mode === 'signup' && (
          <div className="space-y-1.5">
            <Label htmlFor="name">Your name</Label>
            <Input id="name" name="name" autoComplete="name" required value={name} onChange={(e) => setName(e.target.value)} />
          </div>
        )}
        <div className="space-y-1.5">
          <Label htmlFor="email">Email</Label>
          <Input
            ref={emailField}
            id="email"
            name="email"
            type="email"
            autoComplete="email"
            required
            autoFocus
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </div>
        {/* "Forgot password?" shows beside the password label but comes after the submit button in
            the keyboard's order, so Tab runs Email, Password, Sign in. */}
        <div className="grid grid-cols-[1fr_auto] gap-x-3">
          {mode !== 'forgot' && (
            <>
              <Label htmlFor="password" className="col-start-1 row-start-1 self-center">
                Password
              </Label>
              <div className="col-span-2 row-start-2 mt-1.5 space-y-1.5">
                <Input
                  id="password"
                  name="password"
                  type="password"
                  autoComplete={mode === 'signup' ? 'new-password' : 'current-password'}
                  required
                  value={password}
                  onFocus={() => mode === 'signup' && setChecklistShown(true)}
                  onChange={(e) => setPassword(e.target.value)}
                />
                {mode === 'signup' && <PasswordChecklist value={password} show={checklistShown || password !== ''} />}
              </div>
            </>
          )}
          <div className={cn('col-span-2 space-y-4', mode !== 'forgot' && 'mt-4')}>
            <NoticeBox>{notice}</NoticeBox>
            <ErrorBox>{error}</ErrorBox>
            <SubmitButton busy={busy}>{head.submit}</SubmitButton>
          </div>
          {mode === 'login' && (
            <button
              type="button"
              className="col-start-2 row-start-1 self-center text-xs font-medium text-muted-foreground hover:text-foreground hover:underline"
              onClick={() => switchTo('forgot')}
            >
              Forgot password?
            </button>
          )}
        </div>
      </form>
    </AuthLayout>
  );
}
