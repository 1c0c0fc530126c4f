import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Check, Copy, Loader2, Mail, Plus, X } from 'lucide-react';
import { canGrantRole, defaultLabelColour, defaultLanguage, hasPermission, hexColourOr, invitationSchema, requestBody, textLimits } from '@/contract';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';
import { invitationLink } from '@/services/appLink';
import { Button } from '@/ui/button';
import { DatePicker } from '@/ui/date-picker';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { Slider } from '@/ui/slider';
import { useBusyAction } from '../useBusyAction';
import { BriefEditor } from './BriefEditor';
import {
  assignBody,
  createBody,
  dayBounds,
  hadStoredReferences,
  lengthText,
  LENGTH_MAX,
  LENGTH_MIN,
  LENGTH_STEP,
  openingFields,
  updateBody,
  validate,
  type DialogFields,
  type EditableDocument,
} from './dialogState';
import { useCopied } from '@/hooks/useCopied';

export interface DialogLabel {
  id: string;
  name: string;
  color: string;
}
export interface DialogMember {
  userId: string;
  name: string;
  role: string;
}
interface Language {
  code: string;
  name: string;
}

export interface DocumentDialogProps {
  workspaceId: string;
  currentUserId: string;
  viewerRole: string | null | undefined;
  document?: EditableDocument;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: () => Promise<void> | void;
}

const FALLBACK_LANGUAGES: Language[] = [{ code: defaultLanguage, name: 'English (GB)' }];
const labelColour = (c: unknown) => hexColourOr(c, defaultLabelColour);

function listOf<T>(value: unknown, key: string, ok: (item: Record<string, unknown>) => boolean): T[] | null {
  const list = value && typeof value === 'object' ? (value as Record<string, unknown>)[key] : undefined;
  return Array.isArray(list) ? (list.filter((x) => x && typeof x === 'object' && ok(x)) as T[]) : null;
}
const isLanguage = (l: Record<string, unknown>) => typeof l.code === 'string' && typeof l.name === 'string';
const isLabel = (l: Record<string, unknown>) => typeof l.id === 'string' && typeof l.name === 'string';
const isMember = (m: Record<string, unknown>) => typeof m.userId === 'string' && typeof m.name === 'string';

export function DocumentDialog({ workspaceId, currentUserId, viewerRole, document, open, onOpenChange, onCreated }: DocumentDialogProps) {
  const creating = !document;
  const [fields, setFields] = useState<DialogFields>(() => openingFields(document, currentUserId));
  const [languages, setLanguages] = useState<Language[]>(FALLBACK_LANGUAGES);
  const [labels, setLabels] = useState<DialogLabel[]>([]);
  const [members, setMembers] = useState<DialogMember[]>([]);
  const [error, setError] = useState<string | null>(null);
  // Once something is typed or chosen, only Escape and Cancel throw it away, never a stray click outside.
  const [changed, setChanged] = useState(false);
  const [inviteOpen, setInviteOpen] = useState(false);
  const [inviteAddress, setInviteAddress] = useState('');
  const [invited, setInvited] = useState<{ email: string; token: string } | null>(null);
  const [saving, runSave] = useBusyAction();
  const [inviting, runInvite] = useBusyAction();
  const [copied, copy] = useCopied();
  const begin = useLatestRequest();
  const storedStart = useRef('');
  const hadReferences = useRef(false);

  const docId = document?.id;
  useEffect(() => {
    if (!open) return;
    const f = openingFields(document, currentUserId);
    setFields(f);
    setChanged(false);
    storedStart.current = creating ? '' : f.startDay;
    hadReferences.current = hadStoredReferences(document);
    setError(null);
    setInviteOpen(false);
    setInviteAddress('');
    setInvited(null);
    // The three lists come back on their own; only this opening's answers count.
    const isLatest = begin();
    const ws = apiPath`/workspaces/${workspaceId}`;
    setLanguages(FALLBACK_LANGUAGES);
    setLabels([]);
    setMembers([]);
    apiRequest('/lint/languages').then(
      (a) => isLatest() && setLanguages(listOf<Language>(a, 'languages', isLanguage)?.length ? listOf<Language>(a, 'languages', isLanguage)! : FALLBACK_LANGUAGES),
      () => isLatest() && setLanguages(FALLBACK_LANGUAGES),
    );
    apiRequest(`${ws}/labels`).then(
      (a) => isLatest() && setLabels(listOf<DialogLabel>(a, 'labels', isLabel) ?? []),
      () => undefined,
    );
    apiRequest(`${ws}/members`).then(
      (a) => isLatest() && setMembers(listOf<DialogMember>(a, 'members', isMember) ?? []),
      () => undefined,
    );
    // Reopened for the same document, the dialog starts from what is stored.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per opening; the document and user are read as they are then
  }, [open, workspaceId, docId]);

  const set = <K extends keyof DialogFields>(key: K, value: DialogFields[K]) => {
    setChanged(true);
    setFields((f) => ({ ...f, [key]: value }));
  };
  const mayReassignEditor = hasPermission(viewerRole, 'document.reassignEditor');
  const mayInvite = canGrantRole(viewerRole, 'writer');
  const { startMin, dueMin } = dayBounds(storedStart.current, fields.startDay);
  const shownLanguages = languages.some((l) => l.code === fields.language) ? languages : [...languages, { code: fields.language, name: fields.language }];
  const editors = members.filter((m) => m.role !== 'writer');
  const nameOf = (m: DialogMember) => (m.userId === currentUserId ? 'Yourself' : m.name);

  const save = (e?: FormEvent) => {
    e?.preventDefault();
    const problem = validate(fields, creating);
    if (problem) {
      setError(problem);
      return;
    }
    void runSave(async () => {
      setError(null);
      try {
        if (creating) {
          await apiRequest(apiPath`/workspaces/${workspaceId}/documents`, { method: 'POST', body: createBody(fields) });
        } else {
          await apiRequest(apiPath`/documents/${document!.id}`, { method: 'PATCH', body: updateBody(fields, hadReferences.current) });
          const seats = assignBody(fields, viewerRole);
          if (seats) await apiRequest(apiPath`/documents/${document!.id}/assign`, { method: 'POST', body: seats });
        }
      } catch {
        setError(creating ? 'Could not create the document.' : 'Could not save those changes.');
        return;
      }
      // Saved: a failed refresh of the list afterwards is not a failed save.
      try {
        await onCreated();
      } catch {
        /* the list's next load catches up */
      }
      onOpenChange(false);
    });
  };

  const invite = () => {
    const email = inviteAddress.trim();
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
        setInviteAddress('');
        setInviteOpen(false);
      } catch {
        setError('Could not send that invitation.');
      }
    });
  };

  const copyInvitation = () => {
    if (!invited) return;
    copy('invited', invitationLink(invited.token)).catch(() => setError('We could not copy the link. It is shown above to copy by hand.'));
  };

  const title = creating ? 'New document' : `Document settings${document?.number != null ? ` · #${document.number}` : ''}`;

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent
        className="flex max-h-[85vh] flex-col gap-0 p-0 sm:max-w-[36rem]"
        data-testid="document-dialog"
        onInteractOutside={(e) => (changed || inviteAddress.trim() !== '') && e.preventDefault()}
      >
        <form onSubmit={save} className="flex min-h-0 flex-1 flex-col">
          <DialogHeader className="border-b px-6 pb-4 pt-6">
            <DialogTitle>{title}</DialogTitle>
            <DialogDescription>The brief is what the writer sees beside the editor.</DialogDescription>
          </DialogHeader>
          {/* Bounded by its own height too (85vh less the header, the footer and the borders): sized by the
              flex layout alone, WebKit lays it out at its whole length at each change inside it and repaints
              from its foot to the window's, a large part of the dialog at every key typed in it. */}
          <div className="scroll-slim max-h-[calc(85vh-9.75rem)] min-h-0 flex-1 space-y-5 overflow-y-auto px-6 py-5 max-sm:max-h-[calc(85vh-12.5rem)]">
            <div className="space-y-1.5">
              <Label htmlFor="title">Title</Label>
              <Input id="title" name="title" placeholder="Q3 launch announcement" autoFocus maxLength={textLimits.title} value={fields.title} onChange={(e) => set('title', e.target.value)} />
            </div>

            <div className="space-y-1.5">
              <Label htmlFor="language">Language</Label>
              <Select value={fields.language} onValueChange={(v) => set('language', v)}>
                <SelectTrigger id="language" name="language" aria-label="Language">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent className="max-h-72">
                  {shownLanguages.map((l) => (
                    <SelectItem key={l.code} value={l.code}>
                      {l.name}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
              <p className="text-xs text-muted-foreground">What the spelling and grammar checker reads the document as.</p>
            </div>

            <div className="space-y-1.5">
              <Label>Brief</Label>
              <BriefEditor value={fields.summary} onChange={(doc) => set('summary', doc)} />
            </div>

            <div className="space-y-2.5">
              <div className="flex items-center justify-between">
                <Label>Length</Label>
                <span className="text-sm tabular-nums text-muted-foreground" data-testid="length-text">
                  {lengthText(fields.length)}
                </span>
              </div>
              <Slider
                min={LENGTH_MIN}
                max={LENGTH_MAX}
                step={LENGTH_STEP}
                minStepsBetweenThumbs={0}
                value={fields.length}
                onValueChange={(v) => v.length === 2 && set('length', [v[0], v[1]])}
                aria-label="Length"
              />
              <p className="text-xs text-muted-foreground">A range rather than a number - a brief means “about this long”.</p>
            </div>

            <div className="space-y-1.5">
              <Label>Reference links</Label>
              <div className="space-y-1.5">
                {fields.references.map((ref, i) => (
                  <div key={i} className="flex items-center gap-1.5">
                    <Input
                      placeholder="https://example.com/background-reading"
                      aria-label={`Reference link ${i + 1}`}
                      value={ref}
                      maxLength={textLimits.reference}
                      onChange={(e) => set('references', fields.references.map((r, j) => (j === i ? e.target.value : r)))}
                    />
                    {fields.references.length > 1 && (
                      <Button
                        type="button"
                        variant="ghost"
                        size="icon"
                        className="h-9 w-9 shrink-0 text-muted-foreground"
                        aria-label="Remove this link"
                        onClick={() => set('references', fields.references.filter((_, j) => j !== i))}
                      >
                        <X />
                      </Button>
                    )}
                  </div>
                ))}
              </div>
              <Button type="button" variant="ghost" size="sm" className="-ml-2 text-muted-foreground" onClick={() => set('references', [...fields.references, ''])}>
                <Plus />
                Add another link
              </Button>
            </div>

            <div className="space-y-1.5">
              <Label>Timeline</Label>
              <div className="grid grid-cols-2 gap-3">
                <div className="space-y-1">
                  <Label htmlFor="startAt" className="text-xs font-normal text-muted-foreground">
                    Starts
                  </Label>
                  <DatePicker id="startAt" aria-label="Starts" value={fields.startDay} min={startMin} onChange={(d) => set('startDay', d)} />
                </div>
                <div className="space-y-1">
                  <Label htmlFor="dueAt" className="text-xs font-normal text-muted-foreground">
                    Due
                  </Label>
                  <DatePicker id="dueAt" aria-label="Due" value={fields.dueDay} min={dueMin} onChange={(d) => set('dueDay', d)} />
                </div>
              </div>
            </div>

            {mayReassignEditor && (
              <div className="space-y-1.5">
                <Label htmlFor="doc-editor">Editor</Label>
                <NativeSelect id="doc-editor" value={fields.editor} onChange={(v) => set('editor', v)}>
                  {/* While the seat is empty the select says so, rather than showing someone who is not assigned. */}
                  {!fields.editor && <option value="">No editor</option>}
                  {editors.map((m) => (
                    <option key={m.userId} value={m.userId}>
                      {nameOf(m)}
                    </option>
                  ))}
                </NativeSelect>
                <p className="text-xs text-muted-foreground">
                  {creating ? 'They rule on it. Admins and editors can hold this seat.' : 'They rule on it. Moving this seat is an admin’s call, and you are one.'}
                </p>
              </div>
            )}

            <div className="space-y-1.5">
              <Label htmlFor="assignee">Writer</Label>
              <NativeSelect id="assignee" value={fields.writer} onChange={(v) => set('writer', v)}>
                {!creating && <option value="">Leave unassigned</option>}
                {creating && !fields.writer && <option value="">Choose a writer</option>}
                {members.map((m) => (
                  <option key={m.userId} value={m.userId}>
                    {nameOf(m)}
                    {m.role !== 'writer' ? ` (${m.role})` : ''}
                  </option>
                ))}
              </NativeSelect>
              {creating && fields.writer && <p className="text-xs text-muted-foreground">Assigning it marks the document as in progress.</p>}
              {mayInvite && (
                <InviteRow
                  open={inviteOpen}
                  address={inviteAddress}
                  inviting={inviting}
                  invited={invited}
                  copied={copied === 'invited'}
                  onOpen={() => setInviteOpen(true)}
                  onAddress={setInviteAddress}
                  onInvite={invite}
                  onCopy={copyInvitation}
                />
              )}
            </div>

            <div className="space-y-1.5">
              <Label>Labels</Label>
              {labels.length === 0 ? (
                <p className="text-sm text-muted-foreground">
                  No labels exist in this workspace yet. Add them from workspace settings - the document stays uncategorised until then.
                </p>
              ) : (
                <div className="flex flex-wrap gap-1.5" data-testid="label-chips">
                  {labels.map((l) => {
                    const on = fields.labelIds.includes(l.id);
                    const colour = labelColour(l.color);
                    return (
                      <button
                        key={l.id}
                        type="button"
                        aria-pressed={on}
                        className="max-w-[12rem] truncate rounded-full border px-2.5 py-0.5 text-xs font-medium transition-colors"
                        style={on ? { backgroundColor: colour, borderColor: colour, color: '#ffffff' } : { borderColor: colour, color: colour }}
                        onClick={() => set('labelIds', on ? fields.labelIds.filter((id) => id !== l.id) : [...fields.labelIds, l.id])}
                      >
                        {l.name}
                      </button>
                    );
                  })}
                </div>
              )}
            </div>

            {error && (
              <p role="alert" className="text-sm text-destructive">
                {error}
              </p>
            )}
          </div>
          <DialogFooter className="border-t px-6 py-4">
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)} disabled={saving}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving && <Loader2 className="animate-spin" aria-hidden />}
              {creating ? 'Create document' : 'Save changes'}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

function NativeSelect({ id, value, onChange, children }: { id: string; value: string; onChange: (v: string) => void; children: React.ReactNode }) {
  return (
    <select
      id={id}
      name={id}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      className="flex h-9 w-full rounded-md border border-input bg-background px-2.5 text-sm shadow-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
    >
      {children}
    </select>
  );
}

function InviteRow({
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
        <Button type="button" size="sm" className="h-9" disabled={!address.trim() || inviting} onClick={onInvite}>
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
