import { Editor } from '@tiptap/react';
import { EditorState } from '@tiptap/pm/state';
import type { Node as PMNode } from '@tiptap/pm/model';
import { documentExtensions } from '@/editor/extensions';
import { mirelImageLoader } from '@/editor/imageLoader';

// The read-only editor that shows an earlier version. While the history is
// open, one editor of the document is kept spare, built while nothing else
// runs, so that choosing a row costs only the drawing of its version. A preview
// takes it, gives each version it shows to it as a fresh state, and destroys it
// when it ends; the panel then builds the next spare.

const emptyContent = { type: 'doc', content: [{ type: 'paragraph' }] };

let spare: { docId: string; editor: Editor } | null = null;

function build(docId: string): Editor {
  return new Editor({
    extensions: [...documentExtensions, mirelImageLoader.configure({ docId, applyLayout: true })],
    content: emptyContent,
    editable: false,
  });
}

// The spare editor of this document, or a new one; the caller owns it and lets go of it.
export function takePreviewEditor(docId: string): Editor {
  const kept = spare;
  if (kept && kept.docId === docId && !kept.editor.isDestroyed) {
    spare = null;
    return kept.editor;
  }
  return build(docId);
}

// Shows `doc` as the editor's whole state: no selection, history or plugin
// state is carried over from the version shown before.
export function showInPreview(editor: Editor, doc: PMNode): void {
  editor.view.updateState(EditorState.create({ schema: editor.schema, doc, plugins: editor.state.plugins }));
  // a state of no change, so that whatever reads the editor reads the version
  editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false));
}

// Empties the editor, in place of a version it cannot show.
export function emptyPreview(editor: Editor): void {
  if (editor.isDestroyed) return;
  showInPreview(editor, editor.schema.nodeFromJSON(emptyContent));
}

// Lets go of an editor done with. Destroyed, its view leaves the page as it is;
// emptied or kept, it would be drawn once more on its way out, and the engine
// would lay the page out in the middle of the change.
export function letGoOfPreviewEditor(editor: Editor): void {
  if (!editor.isDestroyed) editor.destroy();
}

// Builds the spare editor of a document ahead of a first preview.
export function preparePreviewEditor(docId: string): void {
  if (spare && spare.docId === docId && !spare.editor.isDestroyed) return;
  spare?.editor.destroy();
  spare = { docId, editor: build(docId) };
}

// Lets go of the spare editor (the history closed).
export function dropPreviewEditor(): void {
  spare?.editor.destroy();
  spare = null;
}
