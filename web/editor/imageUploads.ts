import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

// Pictures on their way to the image store: each is marked where it will go, a mark
// that is no part of the document (nothing of it is sent) and follows the text as the
// writer types on, until the picture takes its place or the upload fails.

export const imageUploadsKey = new PluginKey<DecorationSet>('mirelImageUploads');

type UploadMeta = { add: { id: number; pos: number } } | { remove: number };

function marker(): HTMLElement {
  const el = document.createElement('span');
  el.className = 'np-image-uploading';
  el.setAttribute('role', 'status');
  el.setAttribute('contenteditable', 'false');
  el.textContent = 'Uploading picture…';
  return el;
}

export const mirelImageUploads = Extension.create({
  name: 'mirelImageUploads',

  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: imageUploadsKey,
        state: {
          init: () => DecorationSet.empty,
          apply: (tr, set) => {
            let next = set.map(tr.mapping, tr.doc);
            const meta = tr.getMeta(imageUploadsKey) as UploadMeta | undefined;
            if (meta && 'add' in meta) {
              const pos = Math.max(0, Math.min(meta.add.pos, tr.doc.content.size));
              next = next.add(tr.doc, [Decoration.widget(pos, marker, { id: meta.add.id, side: -1, ignoreSelection: true })]);
            } else if (meta && 'remove' in meta) {
              next = next.remove(next.find(undefined, undefined, (spec) => spec.id === meta.remove));
            }
            return next;
          },
        },
        props: {
          decorations: (state) => imageUploadsKey.getState(state),
        },
      }),
    ];
  },
});

let uploadIds = 0;

// Marks `pos` as where an upload's picture goes; null when the editor runs no marks.
export function markUpload(editor: Editor, pos: number): number | null {
  if (editor.isDestroyed || !imageUploadsKey.getState(editor.state)) return null;
  const id = ++uploadIds;
  editor.view.dispatch(editor.state.tr.setMeta(imageUploadsKey, { add: { id, pos } } satisfies UploadMeta).setMeta('addToHistory', false));
  return id;
}

// Where the upload's picture goes now, after what was typed meanwhile.
export function uploadPos(state: EditorState, id: number): number | null {
  const found = imageUploadsKey.getState(state)?.find(undefined, undefined, (spec) => spec.id === id) ?? [];
  return found.length ? found[0].from : null;
}

export function unmarkUpload(editor: Editor, id: number) {
  if (editor.isDestroyed || uploadPos(editor.state, id) === null) return;
  editor.view.dispatch(editor.state.tr.setMeta(imageUploadsKey, { remove: id } satisfies UploadMeta).setMeta('addToHistory', false));
}
