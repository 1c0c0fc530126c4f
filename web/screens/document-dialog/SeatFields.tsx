import { Label } from '@/ui/label';
import { InviteRow } from './InviteRow';
import { NativeSelect } from './NativeSelect';
import type { DialogMember } from './useDialogLists';
import type { WriterInvite } from './useWriterInvite';

// The editor's seat, for those who may move it: admins and editors can hold it.
export function EditorSeat({
  creating,
  editor,
  editors,
  nameOf,
  onChange,
}: {
  creating: boolean;
  editor: string;
  editors: DialogMember[];
  nameOf: (m: DialogMember) => string;
  onChange: (userId: string) => void;
}) {
  return (
    <div className="space-y-1.5">
      <Label htmlFor="doc-editor">Editor</Label>
      <NativeSelect id="doc-editor" value={editor} onChange={onChange}>
        {/* While the seat is empty the select says so, rather than showing someone who is not assigned. */}
        {!editor && <option value="">No editor</option>}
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
  );
}

// The writer's seat, and an invitation for a writer who is not in the workspace yet.
export function WriterSeat({
  creating,
  writer,
  members,
  nameOf,
  onChange,
  mayInvite,
  invite,
}: {
  creating: boolean;
  writer: string;
  members: DialogMember[];
  nameOf: (m: DialogMember) => string;
  onChange: (userId: string) => void;
  mayInvite: boolean;
  invite: WriterInvite;
}) {
  return (
    <div className="space-y-1.5">
      <Label htmlFor="assignee">Writer</Label>
      <NativeSelect id="assignee" value={writer} onChange={onChange}>
        {!creating && <option value="">Leave unassigned</option>}
        {creating && !writer && <option value="">Choose a writer</option>}
        {members.map((m) => (
          <option key={m.userId} value={m.userId}>
            {nameOf(m)}
            {m.role !== 'writer' ? ` (${m.role})` : ''}
          </option>
        ))}
      </NativeSelect>
      {creating && writer && <p className="text-xs text-muted-foreground">Assigning it marks the document as in progress.</p>}
      {mayInvite && (
        <InviteRow
          open={invite.open}
          address={invite.address}
          inviting={invite.inviting}
          invited={invite.invited}
          copied={invite.copied}
          onOpen={() => invite.setOpen(true)}
          onAddress={invite.setAddress}
          onInvite={invite.invite}
          onCopy={invite.copyInvitation}
        />
      )}
    </div>
  );
}
