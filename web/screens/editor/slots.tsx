// Stand-ins for what the editor page hosts from other features (comments,
// versions, checker, images, sharing, analysis, the bin, renaming and the
// brief's rich text). Each keeps the interface the page uses, so the real
// one replaces it by pointing its import here at the feature's module.
import type { Editor } from '@tiptap/core';
import { summaryToDoc } from '@/contract';
import type { DocNode } from '@/contract';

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

export interface MoveToBinDialogProps {
  docId: string;
  title: string;
  wordCount: number;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onMoved: () => void;
}
export function MoveToBinDialog(_: MoveToBinDialogProps) {
  return null;
}

export interface DocumentTitleFieldProps {
  docId: string;
  title: string;
  canRename: boolean;
  onRenamed: (title: string) => void;
  onError: (text: string) => void;
}
// Renaming comes with the document settings; until then the title is shown.
export function DocumentTitleField({ title }: DocumentTitleFieldProps) {
  return (
    <h1 className="min-w-[5rem] max-w-[22rem] truncate text-sm font-semibold" data-testid="doc-title" title={title}>
      {title}
    </h1>
  );
}

function blockText(node: DocNode): string {
  if (node.type === 'text') return typeof node.text === 'string' ? node.text : '';
  if (node.type === 'hardBreak') return '\n';
  return (node.content ?? []).map(blockText).join('');
}

// The brief's summary as text, paragraph by paragraph, until its rich-text view arrives.
export function BriefSummaryView({ summary }: { summary: unknown }) {
  const doc = summaryToDoc(summary);
  return (
    <div className="np-brief-read">
      {(doc.content ?? []).map((block, i) => (
        <p key={i} className="whitespace-pre-line">
          {blockText(block)}
        </p>
      ))}
    </div>
  );
}
