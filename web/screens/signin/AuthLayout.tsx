import type { ReactNode } from 'react';
import { Loader2 } from 'lucide-react';
import { Wordmark } from '@/screens/Wordmark';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/ui/card';
import { Button, type ButtonProps } from '@/ui/button';
import { isDesktop } from '@/services/bridge';
import { cn } from '@/ui/cn';

/** The page shared by the sign-in, invitation and reset screens. */
export function AuthLayout({
  title,
  description,
  icon,
  children,
  below,
  showFootnote = true,
}: {
  title?: ReactNode;
  description?: ReactNode;
  icon?: ReactNode;
  children: ReactNode;
  below?: ReactNode;
  showFootnote?: boolean;
}) {
  return (
    <div className="flex min-h-full w-full items-center justify-center overflow-y-auto bg-muted/60 px-4 py-10">
      <div className="flex w-full max-w-sm flex-col items-center">
        <Wordmark className="mb-6 text-[38px] text-primary" />
        <Card className="w-full">
          {title != null ? (
            <CardHeader className="space-y-1.5">
              {icon}
              <CardTitle className="text-xl">{title}</CardTitle>
              {description != null && <CardDescription className="leading-relaxed">{description}</CardDescription>}
            </CardHeader>
          ) : (
            <div className="h-5" />
          )}
          <CardContent>{children}</CardContent>
        </Card>
        {below && <div className="mt-4 text-center text-sm text-muted-foreground">{below}</div>}
        {showFootnote && (
          <p className="mt-6 max-w-xs text-center text-xs leading-relaxed text-muted-foreground">
            Mirel requires a connection to your server. It does not work offline.
            {!isDesktop() && ' Writing is only available in the desktop app.'}
          </p>
        )}
      </div>
    </div>
  );
}

export function ErrorBox({ children }: { children: ReactNode }) {
  if (!children) return null;
  return (
    <div role="alert" className="rounded-md border border-destructive/30 bg-destructive/10 px-3 py-2 text-sm text-destructive">
      {children}
    </div>
  );
}

export function NoticeBox({ children }: { children: ReactNode }) {
  if (!children) return null;
  return (
    <div role="status" className="rounded-md border border-primary/40 bg-primary/10 px-3 py-2 text-sm text-foreground">
      {children}
    </div>
  );
}

/** A full-width submit button that shows a spinner while its request runs. */
export function SubmitButton({ busy, children, className, ...rest }: ButtonProps & { busy: boolean }) {
  return (
    <Button type="submit" {...rest} className={cn('w-full', className)} busy={busy}>
      {busy && <Loader2 className="animate-spin" aria-hidden />}
      {children}
    </Button>
  );
}
