import type { Editor } from '@tiptap/react';
import { resetLintCheckers } from '@/editor/lint';
import { LinkDialog, type useLinkDialog } from '@/editor/toolbar';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/ui/dialog';
import { WithWordCount } from './HeaderFigures';
import { DictionaryDialog } from './lint';
import type { ToastKind } from './messages';
import { MoveToBinDialog, ShareDialog, WritingAnalysis } from './slots';
import type { useDocumentDialogs } from './useDocumentDialogs';

// The dialogs the page's header and toolbar open; each gives the focus back to the text.
export function PageDialogs({
  docId,
  editor,
  title,
  docTitle,
  managing,
  desktop,
  dialogs,
  link,
  focusText,
  refocus,
  push,
  onBack,
}: {
  docId: string;
  editor: Editor | null;
  title: string;
  docTitle: string | null;
  managing: boolean;
  desktop: boolean;
  dialogs: ReturnType<typeof useDocumentDialogs>;
  link: ReturnType<typeof useLinkDialog>;
  focusText: (e: Event) => void;
  refocus: () => void;
  push: (text: string, kind: ToastKind) => void;
  onBack: () => void;
}) {
  return (
    <>
      <Dialog open={dialogs.analysisOpen} onOpenChange={dialogs.setAnalysisOpen}>
        <DialogContent className="max-h-[85vh] max-w-3xl overflow-y-auto" onCloseAutoFocus={focusText}>
          <DialogHeader>
            <DialogTitle>How this document was written</DialogTitle>
            <DialogDescription>Rebuilt from the record of the writing itself, in the order it happened.</DialogDescription>
          </DialogHeader>
          {dialogs.analysisOpen ? <WritingAnalysis docId={docId} /> : null}
        </DialogContent>
      </Dialog>
      <ShareDialog docId={docId} open={dialogs.shareOpen} onOpenChange={dialogs.setShareOpen} onError={(text) => push(text, 'warn')} onCloseAutoFocus={focusText} />
      {desktop ? (
        <DictionaryDialog
          open={dialogs.dictionaryOpen}
          onOpenChange={dialogs.setDictionaryOpen}
          onChanged={resetLintCheckers}
          onClosed={refocus}
        />
      ) : null}
      <LinkDialog
        open={link.open}
        initialHref={link.initialHref}
        onOpenChange={link.onOpenChange}
        onSubmit={link.submit}
        onClosed={refocus}
      />
      {managing && docTitle !== null ? (
        <WithWordCount editor={editor}>
          {(words) => (
            <MoveToBinDialog
              docId={docId}
              title={title}
              wordCount={words}
              open={dialogs.binOpen}
              onOpenChange={dialogs.setBinOpen}
              onDeleted={onBack}
              onCloseAutoFocus={focusText}
            />
          )}
        </WithWordCount>
      ) : null}
    </>
  );
}
