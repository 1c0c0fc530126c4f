import { useEffect, useRef, useState, type FormEvent } from 'react';
import { AlertTriangle, Building2, Loader2, Trash2 } from 'lucide-react';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiRequest } from '@/services/api';
import { businessUpdateSchema, deleteBusinessSchema, requestBody, textLimits } from '@/contract';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { Separator } from '@/ui/separator';
import { Textarea } from '@/ui/textarea';
import { cn } from '@/ui/cn';
import { describeFailure } from '../failure';
import { useBusyAction } from '../useBusyAction';
import {
  deletedHeading,
  documentCount,
  formFrom,
  keepAdvice,
  keptHeading,
  readBusiness,
  readPreview,
  takesOver,
  updateBody,
  type Business,
  type BusinessForm,
  type DeletionPreview,
} from './preview';

const EMPTY_FORM: BusinessForm = { name: '', billingPhone: '', billingAddress: '', taxId: '' };
const SAVED_MS = 1800;

export interface AccountSettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** After the details were saved (the browser reloads the person's data). */
  onSaved: () => Promise<void> | void;
  /** After the account was closed (the browser signs the person out). */
  onClosed: () => void;
  /** Where the focus goes when the dialog closes (its opener is a menu that is gone by then). */
  returnFocus?: () => void;
  /** Whether the person owns the account: a member sees the details and changes nothing. */
  owner?: boolean;
}

export function AccountSettingsDialog({ open, onOpenChange, onSaved, onClosed, returnFocus, owner = true }: AccountSettingsDialogProps) {
  const [business, setBusiness] = useState<Business | null>(null);
  const [form, setForm] = useState<BusinessForm>(EMPTY_FORM);
  const [busy, run] = useBusyAction();
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [preview, setPreview] = useState<DeletionPreview | null>(null);
  const [previewLoading, setPreviewLoading] = useState(false);
  const [typed, setTyped] = useState('');
  const beginLoad = useLatestRequest();
  const beginPreview = useLatestRequest();
  const savedTimer = useRef<ReturnType<typeof setTimeout>>();

  // Returns whether the account could be read; an older answer never fills the form.
  const load = async (): Promise<boolean> => {
    const isLatest = beginLoad();
    try {
      const b = readBusiness(await apiRequest('/business'));
      if (isLatest()) {
        setBusiness(b);
        setForm(formFrom(b));
      }
      return true;
    } catch {
      return false;
    }
  };

  useEffect(() => {
    if (!open) return;
    setError(null);
    setSaved(false);
    setPreview(null);
    setTyped('');
    // A preview still on its way belongs to the last opening.
    beginPreview();
    setPreviewLoading(false);
    void load().then((ok) => {
      if (!ok) setError('We could not load your account settings. Please try again in a moment.');
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per opening
  }, [open]);

  useEffect(() => () => clearTimeout(savedTimer.current), []);

  const set = (key: keyof BusinessForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  const save = (e?: FormEvent) => {
    e?.preventDefault();
    if (!owner) return;
    void run(async () => {
      setError(null);
      const body = updateBody(form);
      try {
        await apiRequest('/business', { method: 'PATCH', body: requestBody(businessUpdateSchema, body) });
      } catch {
        setError('Those details could not be saved. Please try again in a moment.');
        return;
      }
      // The save stands on its own answer: a failed reload or refresh afterwards is not its failure.
      setSaved(true);
      clearTimeout(savedTimer.current);
      savedTimer.current = setTimeout(() => setSaved(false), SAVED_MS);
      setBusiness((b) => (b ? { ...b, ...body } : b));
      await load();
      try {
        await onSaved();
      } catch {
        /* the browser's next poll catches up */
      }
    });
  };

  const showPreview = async () => {
    if (previewLoading) return;
    const isLatest = beginPreview();
    setPreviewLoading(true);
    setError(null);
    try {
      const p = readPreview(await apiRequest('/business/deletion-preview'));
      if (isLatest()) setPreview(p);
    } catch {
      if (isLatest()) setError('We could not work out what closing the account would affect.');
    } finally {
      if (isLatest()) setPreviewLoading(false);
    }
  };

  const accountName = business?.name.trim() ?? '';
  const confirmed = accountName !== '' && typed.trim() === accountName;

  const close = () => {
    if (!confirmed) return;
    void run(async () => {
      setError(null);
      try {
        await apiRequest('/business', { method: 'DELETE', body: requestBody(deleteBusinessSchema, { confirm: typed.trim() }) });
      } catch (err) {
        setError(
          describeFailure(err).code === 'name_mismatch'
            ? 'That is not the account name. Please type it exactly as it appears above.'
            : 'We could not close the account. Please try again in a moment.',
        );
        return;
      }
      onOpenChange(false);
      onClosed();
    });
  };

  const keep = () => {
    setPreview(null);
    setTyped('');
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-h-[85vh] overflow-y-auto sm:max-w-lg"
        data-testid="account-settings"
        onCloseAutoFocus={(e) => {
          if (!returnFocus) return;
          e.preventDefault();
          returnFocus();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Building2 className="h-5 w-5 shrink-0 text-muted-foreground" aria-hidden />
            <span className="min-w-0 truncate">{business?.name || 'Account'}</span>
          </DialogTitle>
          <DialogDescription>What this account is called, and where the bill goes.</DialogDescription>
        </DialogHeader>

        {error && (
          <p role="alert" className="rounded-md border border-destructive/30 bg-destructive/10 px-3 py-2 text-sm text-destructive">
            {error}
          </p>
        )}

        <form onSubmit={save} className="grid min-w-0 gap-4">
          <div className="space-y-1.5">
            <Label htmlFor="account-name">Account name</Label>
            <Input id="account-name" readOnly={!owner} value={form.name} maxLength={textLimits.businessName} onChange={(e) => set('name')(e.target.value)} />
          </div>
          <div className="grid gap-4 sm:grid-cols-2">
            <div className="space-y-1.5">
              <Label htmlFor="account-phone">Billing phone</Label>
              <Input
                id="account-phone"
                readOnly={!owner}
                type="tel"
                inputMode="tel"
                autoComplete="tel"
                placeholder="+44 20 7946 0958"
                maxLength={textLimits.billingPhone}
                value={form.billingPhone}
                onChange={(e) => set('billingPhone')(e.target.value)}
              />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="account-email">Billing email</Label>
              <Input id="account-email" type="email" disabled readOnly value={business?.billingEmail ?? ''} />
              <p className="text-xs text-muted-foreground">Your account email. Invoices go here.</p>
            </div>
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="account-address">Billing address</Label>
            <Textarea
              id="account-address"
              readOnly={!owner}
              rows={3}
              className="resize-none"
              maxLength={textLimits.billingAddress}
              value={form.billingAddress}
              onChange={(e) => set('billingAddress')(e.target.value)}
            />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="account-tax">GST number</Label>
            <Input id="account-tax" readOnly={!owner} placeholder="22AAAAA0000A1Z5" maxLength={textLimits.taxId} value={form.taxId} onChange={(e) => set('taxId')(e.target.value)} />
            <p className="text-xs text-muted-foreground">Leave it blank if you are not registered.</p>
          </div>
          {owner ? (
            <div className="flex items-center justify-end gap-3">
              {saved && (
                <span className="text-sm font-medium text-success" role="status">
                  Saved
                </span>
              )}
              <Button type="submit" disabled={!business || form.name.trim() === ''} busy={busy}>
                {busy && <Loader2 className="animate-spin" aria-hidden />}
                Save details
              </Button>
            </div>
          ) : (
            <p className="text-sm text-muted-foreground" data-testid="account-read-only">
              Only the account's owner can change these details or close the account.
            </p>
          )}
        </form>

        {owner && (
          <>
            <Separator />

            <section className="min-w-0 space-y-3 rounded-lg border border-destructive/40 p-4" data-testid="close-account">
              <div className="flex gap-2">
                <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0 text-destructive" aria-hidden />
                <div className="space-y-1">
                  <p className="text-sm font-medium">Close this account</p>
                  <p className="text-sm text-muted-foreground">
                    Workspaces with another admin carry on under them. Workspaces where you are the only admin have nobody left to run them, so they go - along
                    with every document in them and the record of how each was written.
                  </p>
                </div>
              </div>
              {!preview ? (
                <Button variant="outline" size="sm" onClick={() => void showPreview()} disabled={!business} busy={previewLoading}>
                  {previewLoading && <Loader2 className="animate-spin" aria-hidden />}
                  Show me what this would delete
                </Button>
              ) : (
                <div className="space-y-3 text-sm" data-testid="deletion-preview">
                  {preview.deleted.length === 0 && preview.kept.length === 0 && <p>There are no workspaces attached to this account.</p>}
                  {preview.deleted.length > 0 && (
                    <WorkspaceList
                      heading={deletedHeading(preview.deleted.length)}
                      headingClass="text-destructive"
                      testId="deleted-workspaces"
                      rows={preview.deleted.map((w) => ({ id: w.id, name: w.name, aside: documentCount(w.documents) }))}
                      note={keepAdvice(preview.deleted.length)}
                    />
                  )}
                  {preview.kept.length > 0 && (
                    <WorkspaceList
                      heading={keptHeading(preview.kept.length)}
                      testId="kept-workspaces"
                      rows={preview.kept.map((w) => ({ id: w.id, name: w.name, aside: takesOver(w.admins) }))}
                    />
                  )}
                  <p className="text-muted-foreground">
                    Your name stays on work in the workspaces that carry on - that record is the point of the product, and rewriting it on the way out would make it
                    untrue. What ends is your ability to sign in.
                  </p>
                  <div className="space-y-1.5">
                    <Label htmlFor="account-confirm" className="font-normal leading-normal">
                      Type <span className="font-mono font-medium">{business?.name ?? ''}</span> to confirm
                    </Label>
                    <Input
                      id="account-confirm"
                      autoComplete="off"
                      placeholder={business?.name ?? ''}
                      maxLength={textLimits.businessName}
                      value={typed}
                      onChange={(e) => setTyped(e.target.value)}
                    />
                  </div>
                  <div className="flex flex-wrap items-center gap-2">
                    <Button variant="destructive" size="sm" disabled={!confirmed} busy={busy} onClick={close}>
                      {busy ? <Loader2 className="animate-spin" aria-hidden /> : <Trash2 aria-hidden />}
                      Close account
                    </Button>
                    <Button variant="ghost" size="sm" onClick={keep} busy={busy}>
                      Keep it
                    </Button>
                  </div>
                </div>
              )}
            </section>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}

interface WorkspaceListProps {
  heading: string;
  headingClass?: string;
  testId: string;
  /** One workspace a row, with what would happen to it. */
  rows: Array<{ id: string; name: string; aside: string }>;
  note?: string;
}

// One list of the closing preview: the workspaces deleted, or those carrying on.
function WorkspaceList({ heading, headingClass, testId, rows, note }: WorkspaceListProps) {
  return (
    <div className="space-y-1.5">
      <p className={cn('font-medium', headingClass)}>{heading}</p>
      <ul className="space-y-0.5" data-testid={testId}>
        {rows.map((w, i) => (
          <li key={w.id || i} className="flex justify-between gap-3">
            <span className="min-w-0 truncate">{w.name}</span>
            <span className="shrink-0 text-muted-foreground">{w.aside}</span>
          </li>
        ))}
      </ul>
      {note && <p className="text-muted-foreground">{note}</p>}
    </div>
  );
}
