// PLACEHOLDERS: stand-ins until the real screens land; each is replaced by
// one line in web/app/screens.ts. They show what the root handed them.
import type {
  EditorPageProps,
  InvitationScreenProps,
  PasswordResetScreenProps,
  ReviewPageProps,
  SharedDocumentViewerProps,
  SignInScreenProps,
  WorkspaceBrowserProps,
} from '@/screens/screen-types';
import { Wordmark } from '@/screens/Wordmark';
import { Button } from '@/ui/button';

function Frame({ name, children }: { name: string; children?: React.ReactNode }) {
  return (
    <main data-placeholder={name} className="flex h-full flex-col items-center justify-center gap-4 bg-muted/40 p-8">
      <Wordmark className="text-[38px] text-primary" />
      <h1 className="text-lg font-semibold">{name}</h1>
      <p className="text-sm text-muted-foreground">Placeholder screen</p>
      {children}
    </main>
  );
}

export function SharedDocumentViewer({ token }: SharedDocumentViewerProps) {
  return <Frame name="SharedDocumentViewer">{<code data-token>{token}</code>}</Frame>;
}

export function SignInScreen({ confirmed, initialMode }: SignInScreenProps) {
  return (
    <Frame name="SignInScreen">
      <p data-mode={initialMode} data-confirmed={String(confirmed)} className="text-sm">
        {initialMode === 'signup' ? 'Create an account' : 'Sign in'}
      </p>
    </Frame>
  );
}

export function InvitationScreen({ token, signedIn, onDismiss }: InvitationScreenProps) {
  return (
    <Frame name="InvitationScreen">
      <code data-token data-signed-in={String(signedIn)}>
        {token}
      </code>
      <Button variant="outline" onClick={onDismiss}>
        Dismiss
      </Button>
    </Frame>
  );
}

export function PasswordResetScreen({ onDone }: PasswordResetScreenProps) {
  return (
    <Frame name="PasswordResetScreen">
      <Button onClick={onDone}>Done</Button>
    </Frame>
  );
}

export function WorkspaceBrowser({ me, onSignOut }: WorkspaceBrowserProps) {
  return (
    <Frame name="WorkspaceBrowser">
      <p className="text-sm">{me.user?.name}</p>
      <Button variant="outline" onClick={onSignOut}>
        Sign out
      </Button>
    </Frame>
  );
}

export function EditorPage({ docId, onBack }: EditorPageProps) {
  return (
    <Frame name="EditorPage">
      <code data-doc>{docId}</code>
      <Button variant="outline" onClick={onBack}>
        Back
      </Button>
    </Frame>
  );
}

export function ReviewPage({ docId, title, onBack }: ReviewPageProps) {
  return (
    <Frame name="ReviewPage">
      <code data-doc>{docId}</code>
      <p className="text-sm">{title}</p>
      <Button variant="outline" onClick={onBack}>
        Back
      </Button>
    </Frame>
  );
}
