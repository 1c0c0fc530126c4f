import { Undo2 } from 'lucide-react';
import { writeSystemClipboard } from '@/editor/noPaste';
import { isAwaitingReply, isEditingElsewhere } from '@/session/holder';
import type { DocumentSessionApi } from '@/session/useDocumentSession';
import { EditingElsewhereBar, EditRequestPopup, HolderBanner, UnsentTextBar, WebReadOnlyBar } from './HolderViews';
import type { ToastKind } from './messages';

// The bars between the header and the toolbar: who holds the document, texts not
// sent, the note of a review that sent it back, and why the text is not shown.
export function SessionBars({
  session: s,
  live,
  reviewNote,
  reviewNoteBy,
  webReadOnly,
  contentError,
  refocus,
  push,
}: {
  session: DocumentSessionApi;
  live: boolean;
  reviewNote: string | null;
  reviewNoteBy: string | null;
  webReadOnly: boolean;
  contentError: string | null;
  refocus: () => void;
  push: (text: string, kind: ToastKind) => void;
}) {
  const reply = s.session;
  const holderCtx = {
    holder: s.holder,
    youHold: s.youHold,
    userId: reply?.userId,
    eligible: !!reply?.canEdit,
    cooldownUntil: s.cooldownUntil,
  };
  return (
    <>
      {s.youHold ? <EditRequestPopup holder={s.holder} onRespond={s.respondToRequest} /> : null}
      {isEditingElsewhere(holderCtx) ? (
        <EditingElsewhereBar onClaim={s.claimEdit} unsavedHere={s.unsavedHere} />
      ) : (
        <HolderBanner
          holder={s.holder}
          youHold={s.youHold}
          eligible={holderCtx.eligible}
          readOnlyReason={reply?.readOnlyReason}
          cooldownUntil={s.cooldownUntil}
          awaitingReply={isAwaitingReply(holderCtx)}
          isAdmin={reply?.role === 'admin'}
          onRequest={s.requestEdit}
          onClaim={s.claimEdit}
          onForce={s.forceEdit}
        />
      )}
      <UnsentTextBar
        items={s.unsent}
        canPutBack={live}
        onPutBack={(id) => {
          if (s.putBack(id)) refocus();
        }}
        onCopy={(text) => {
          void writeSystemClipboard({ text, html: '' }).then((ok) => ok && push('Copied.', 'info'));
        }}
        onDismiss={s.dismissUnsent}
      />
      {reviewNote ? (
        <div className="flex shrink-0 items-start gap-2 border-b bg-warning/10 px-4 py-2 text-sm" data-review-note>
          <Undo2 className="mt-0.5 h-4 w-4 shrink-0 text-warning" aria-hidden />
          <div>
            <div className="font-medium">{`Sent back${reviewNoteBy ? ` by ${reviewNoteBy}` : ''}`}</div>
            <p className="whitespace-pre-line text-muted-foreground">{reviewNote}</p>
          </div>
        </div>
      ) : null}
      {webReadOnly ? <WebReadOnlyBar /> : null}
      {contentError ? (
        <p role="alert" className="shrink-0 border-b bg-destructive/5 px-4 py-2 text-sm text-destructive">
          {contentError}
        </p>
      ) : null}
    </>
  );
}
