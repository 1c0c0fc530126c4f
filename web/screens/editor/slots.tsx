// Stand-ins for what the editor page hosts from other features (comments,
// versions, checker, images, sharing, analysis, the bin, renaming and the
// brief's rich text). Each keeps the interface the page uses, so the real
// one replaces it by pointing its import here at the feature's module.
import type { Editor } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { EditorContent, useEditor } from '@tiptap/react';
import { summaryToDoc } from '@/contract';
import { briefContent, briefExtensions } from './briefExtensions';

// Which of the hosted features have landed. A feature still standing in here
// shows its controls disabled with the "not available" tooltip; the real
// module's arrival flips its entry.
export const available = {
  analysis: false,
  share: false,
  comments: false,
  history: false,
  bin: true,
  images: false,
  dictionary: false,
} as const;

export interface CommentThread {
  id: string;
  status: string;
  [key: string]: unknown;
}

export function useCommentThreads(_docId: string): { threads: CommentThread[]; reload: () => void } {
  return { threads: noThreads, reload: noop };
}
const noThreads: CommentThread[] = [];
const noop = () => {};

export interface CommentComposerTarget {
  from: number;
  to: number;
  text: string;
}

export interface CommentsRailProps {
  docId: string;
  editor: Editor | null;
  editable: boolean;
  threads: CommentThread[];
  reload: () => void;
  activeThread: string | null;
  setActiveThread: (id: string | null) => void;
  scroller: HTMLElement | null;
  target: CommentComposerTarget | null;
  onCancel: () => void;
  onCreated: (threadId: string) => void;
}
export function CommentsRail(_: CommentsRailProps) {
  return null;
}

export interface PreviewedVersion {
  version: { version: number; [key: string]: unknown };
  doc: unknown;
}

export function VersionPreview(_: { docId: string; preview: PreviewedVersion }) {
  return null;
}

export interface VersionHistoryPanelProps {
  docId: string;
  editable: boolean;
  previewing: number | null;
  onPreview: (preview: PreviewedVersion | null) => void;
  onRestored: () => void;
  onClose: () => void;
}
export function VersionHistoryPanel(_: VersionHistoryPanelProps) {
  return null;
}

export interface LintHit {
  from: number;
  to: number;
  kind: string;
  [key: string]: unknown;
}
export function lintHitAt(_editor: Editor, _pos: number): LintHit | null {
  return null;
}
export function resetLintCheckers() {}

export interface LintHitCardProps {
  hit: LintHit;
  at: { x: number; y: number };
  editable: boolean;
  onApply: (suggestion: string) => void;
  onIgnore: () => void;
  onClose: () => void;
}
export function LintHitCard(_: LintHitCardProps) {
  return null;
}

export function DictionaryDialog(_: { open: boolean; onOpenChange: (open: boolean) => void; onChanged: () => void }) {
  return null;
}

export function ImageToolbar(_: { editor: Editor | null; editable: boolean; docId: string }) {
  return null;
}

export function chooseAndUploadImage(_editor: Editor, _docId: string): Promise<void> {
  return Promise.resolve();
}

export function ShareDialog(_: { docId: string; open: boolean; onOpenChange: (open: boolean) => void }) {
  return null;
}

export function WritingAnalysis(_: { docId: string }) {
  return null;
}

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
