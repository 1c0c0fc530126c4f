import { useEffect, useState } from 'react';
import { Editor, EditorContent } from '@tiptap/react';
import { EditorState } from '@tiptap/pm/state';
import { checkStoredDocument, documentExtensions, readDocument } from '@/editor/extensions';
import { mirelImageLoader } from '@/editor/imageLoader';

export interface VersionPreviewProps {
  doc: unknown;
  docId: string;
}

const emptyContent = { type: 'doc', content: [{ type: 'paragraph' }] };
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

// An earlier version, read-only, with its pictures laid out as the reader sees them.
// The editor is built empty and shown, then given the version as its state: built
// with it, the editor would draw the whole text again for its node views and as it is shown.
export function VersionPreview({ doc, docId }: VersionPreviewProps) {
  const [editor, setEditor] = useState<Editor | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    try {
      checkStoredDocument(doc);
      setError(null);
    } catch (e) {
      setError(errorText(e));
      setEditor(null);
      return;
    }
    const e = new Editor({
      extensions: [...documentExtensions, mirelImageLoader.configure({ docId, applyLayout: true })],
      content: emptyContent,
      editable: false,
    });
    setEditor(e);
    return () => e.destroy();
  }, [doc, docId]);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    try {
      const node = readDocument(doc, editor.schema);
      editor.view.updateState(EditorState.create({ schema: editor.schema, doc: node, plugins: editor.state.plugins }));
      // a state of no change, so that whatever reads the editor reads the version
      editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false));
    } catch (e) {
      setError(errorText(e));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the version is put in once, into the editor built for it
  }, [editor]);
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
