// What the editor page hosts from other features: each keeps the interface
// the page uses, and its import here points at the feature's module.
import type { JSONContent } from '@tiptap/core';
import { EditorContent, useEditor } from '@tiptap/react';
import { summaryToDoc } from '@/contract';
import { briefContent, briefExtensions } from '@/editor/briefExtensions';

export { CommentsRail } from './comments';
export type { CommentsRailProps, CommentThread } from './comments';
export { VersionHistoryPanel, VersionPreview } from './versions';
export type { VersionHistoryPanelProps } from './versions';

export { chooseAndUploadImage, copyImageToClipboard, ImageToolbar } from './images';

export { ShareDialog } from '@/screens/share/ShareDialog';
export { WritingAnalysis } from '@/screens/review/WritingAnalysis';

export { MoveToBinDialog } from '../bin/MoveToBinDialog';
export type { MoveToBinDialogProps } from '../bin/MoveToBinDialog';
export { DocumentTitleField } from '../document-dialog/DocumentTitleField';
export type { DocumentTitleFieldProps } from '../document-dialog/DocumentTitleField';

// The brief's summary, read-only, as the rich text it was written in; built
// anew only when the summary's document changes.
export function BriefSummaryView({ summary }: { summary: unknown }) {
  const doc = summaryToDoc(summary);
  const key = JSON.stringify(doc);
  const editor = useEditor(
    {
      extensions: briefExtensions,
      content: briefContent(doc as JSONContent),
      editable: false,
      editorProps: {
        attributes: { class: 'np-brief-read' },
        // links in the summary are read, not followed
        handleDOMEvents: { click: (_view, e) => (e.target instanceof Element && e.target.closest('a') ? (e.preventDefault(), true) : false) },
      },
    },
    [key],
  );
  return <EditorContent editor={editor} data-brief-summary />;
}
