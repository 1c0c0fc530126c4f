import { useLayoutEffect, useMemo, useState } from 'react';
import { EditorContent } from '@tiptap/react';
import type { Editor } from '@tiptap/react';
import { readDocument } from '@/editor/extensions';
import { emptyPreview, letGoOfPreviewEditor, showInPreview, takePreviewEditor } from './previewEditors';

export interface VersionPreviewProps {
  doc: unknown;
  docId: string;
}

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

// Whether a stored document floats a picture beside its text: the text around
// such a picture must flow as one, so its blocks are not laid out one by one.
export function floatsAPicture(doc: unknown): boolean {
  const stack: unknown[] = [doc];
  while (stack.length > 0) {
    const n = stack.pop() as { type?: unknown; attrs?: { align?: unknown } | null; content?: unknown } | null;
    if (!n || typeof n !== 'object') continue;
    if (n.type === 'image' && (n.attrs?.align === 'left' || n.attrs?.align === 'right')) return true;
    if (n.type !== 'text' && Array.isArray(n.content)) for (const c of n.content) stack.push(c);
  }
  return false;
}

// An earlier version, read-only, with its pictures laid out as the reader sees them.
// The editor is shown empty, then given the version as its state: built with it, the
// editor would draw the whole text again for its node views and as it is shown. Both
// happen before the frame is drawn, so no empty page is ever seen.
export function VersionPreview({ doc, docId }: VersionPreviewProps) {
  const [editor, setEditor] = useState<Editor | null>(null);
  const [error, setError] = useState<string | null>(null);
  // blocks out of view are laid out only when scrolled to (the stylesheet's np-version rules)
  const flowing = useMemo(() => !floatsAPicture(doc), [doc]);
  useLayoutEffect(() => {
    const e = takePreviewEditor(docId);
    setEditor(e);
    // Let go of before the editor's view leaves the page, which would otherwise
    // draw the whole version once more on its way out.
    return () => letGoOfPreviewEditor(e);
  }, [docId]);
  useLayoutEffect(() => {
    if (!editor || editor.isDestroyed) return;
    try {
      showInPreview(editor, readDocument(doc, editor.schema));
      setError(null);
    } catch (e) {
      emptyPreview(editor);
      setError(errorText(e));
    }
  }, [editor, doc]);
  return (
    <div className="np-version" data-version-preview data-flowing={flowing || undefined}>
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : (
        <div className="opacity-90">
          <EditorContent editor={editor} />
        </div>
      )}
    </div>
  );
}
