import { useEffect, useState } from 'react';
import { Editor, EditorContent } from '@tiptap/react';
import { documentExtensions, readDocument } from '@/editor/extensions';
import { mirelImageLoader } from '@/editor/imageLoader';

export interface VersionPreviewProps {
  doc: unknown;
  docId: string;
}

// An earlier version, read-only, with its pictures laid out as the reader sees them.
export function VersionPreview({ doc, docId }: VersionPreviewProps) {
  const [editor, setEditor] = useState<Editor | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let content;
    try {
      content = readDocument(doc).toJSON();
      setError(null);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setEditor(null);
      return;
    }
    const e = new Editor({
      extensions: [...documentExtensions, mirelImageLoader.configure({ docId, applyLayout: true })],
      content,
      editable: false,
    });
    setEditor(e);
    return () => e.destroy();
  }, [doc, docId]);
  return (
    <div className="np-version" data-version-preview>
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
