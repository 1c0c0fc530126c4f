import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Loader2 } from 'lucide-react';
import { canGrantRole, hasPermission, textLimits } from '@/contract';
import { apiPath, apiRequest } from '@/services/api';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { useBusyAction } from '../useBusyAction';
import { BriefEditor } from './BriefEditor';
import { assignBody, createBody, dayBounds, hadStoredReferences, openingFields, updateBody, validate, type DialogFields, type EditableDocument } from './dialogState';
import { LabelChips } from './LabelChips';
import { LengthField } from './LengthField';
import { ReferenceLinks } from './ReferenceLinks';
import { EditorSeat, WriterSeat } from './SeatFields';
import { TimelineFields } from './TimelineFields';
import { useDialogLists, type DialogMember } from './useDialogLists';
import { useWriterInvite } from './useWriterInvite';

export type { DialogLabel, DialogMember } from './useDialogLists';

export interface DocumentDialogProps {
  workspaceId: string;
  currentUserId: string;
  viewerRole: string | null | undefined;
  document?: EditableDocument;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: () => Promise<void> | void;
}

export function DocumentDialog({ workspaceId, currentUserId, viewerRole, document, open, onOpenChange, onCreated }: DocumentDialogProps) {
  const creating = !document;
  const [fields, setFields] = useState<DialogFields>(() => openingFields(document, currentUserId));
  const { languages, labels, members, load: loadLists } = useDialogLists(workspaceId);
  const [error, setError] = useState<string | null>(null);
  // Once something is typed or chosen, only Escape and Cancel throw it away, never a stray click outside.
  const [changed, setChanged] = useState(false);
  const invite = useWriterInvite(workspaceId, setError);
  const [saving, runSave] = useBusyAction();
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
    invite.reset();
    loadLists();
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

  const title = creating ? 'New document' : `Document settings${document?.number != null ? ` · #${document.number}` : ''}`;

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent
        className="flex max-h-[85vh] flex-col gap-0 p-0 sm:max-w-[36rem]"
        data-testid="document-dialog"
        onInteractOutside={(e) => (changed || invite.address.trim() !== '') && e.preventDefault()}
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
              <BriefEditor value={fields.summary} onChange={(doc) => set('summary', doc)} onEdited={() => setChanged(true)} />
            </div>

            <LengthField length={fields.length} onChange={(length) => set('length', length)} />

            <ReferenceLinks references={fields.references} onChange={(references) => set('references', references)} />

            <TimelineFields
              startDay={fields.startDay}
              dueDay={fields.dueDay}
              startMin={startMin}
              dueMin={dueMin}
              onStartDay={(d) => set('startDay', d)}
              onDueDay={(d) => set('dueDay', d)}
            />

            {mayReassignEditor && <EditorSeat creating={creating} editor={fields.editor} editors={editors} nameOf={nameOf} onChange={(v) => set('editor', v)} />}

            <WriterSeat
              creating={creating}
              writer={fields.writer}
              members={members}
              nameOf={nameOf}
              onChange={(v) => set('writer', v)}
              mayInvite={mayInvite}
              invite={invite}
            />

            <LabelChips labels={labels} selected={fields.labelIds} onChange={(ids) => set('labelIds', ids)} />

            {error && (
              <p role="alert" className="text-sm text-destructive">
                {error}
              </p>
            )}
          </div>
          <DialogFooter className="border-t px-6 py-4">
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)} busy={saving}>
              Cancel
            </Button>
            <Button type="submit" busy={saving}>
              {saving && <Loader2 className="animate-spin" aria-hidden />}
              {creating ? 'Create document' : 'Save changes'}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
