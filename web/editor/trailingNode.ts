import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';

export const mirelTrailingNodeKey = new PluginKey('mirelTrailingNode');
const needsTrailer = new Set(['table', 'image', 'horizontalRule', 'blockquote']);

export const mirelTrailingNode = Extension.create({
  name: 'mirelTrailingNode',

  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: mirelTrailingNodeKey,
        appendTransaction: (_transactions, _old, state) => {
          if (!editor.isEditable) return null;
          const last = state.doc.lastChild;
          if (!last || !needsTrailer.has(last.type.name)) return null;
          const paragraph = state.schema.nodes.paragraph.create();
          return state.tr
            .insert(state.doc.content.size, paragraph)
            .setMeta('provenanceSource', 'toolbar')
            .setMeta('addToHistory', false);
        },
      }),
    ];
  },
});
