import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export interface PlaceholderOptions {
  placeholder: string;
}

const isEmptyBlock = (node: PMNode | null | undefined): node is PMNode => !!node && !node.isLeaf && node.content.size === 0;

// The hint in the empty block that holds the caret. Only that block is looked at, never
// the whole document, so a long document costs nothing more per key than a short one.
export const placeholder = Extension.create<PlaceholderOptions>({
  name: 'placeholder',

  addOptions() {
    return { placeholder: '' };
  },

  addProseMirrorPlugins() {
    const { editor } = this;
    const text = this.options.placeholder;
    return [
      new Plugin({
        key: new PluginKey('placeholder'),
        props: {
          decorations: ({ doc, selection }) => {
            if (!editor.isEditable) return null;
            const docEmpty = doc.childCount === 1 && isEmptyBlock(doc.firstChild);
            const attrs = { class: docEmpty ? 'is-empty is-editor-empty' : 'is-empty', 'data-placeholder': text };
            const found: Decoration[] = [];
            const mark = (node: PMNode | null | undefined, pos: number) => {
              if (isEmptyBlock(node)) found.push(Decoration.node(pos, pos + node.nodeSize, attrs));
            };
            const $anchor = doc.resolve(selection.anchor);
            if ($anchor.depth >= 1) {
              mark($anchor.node(1), $anchor.before(1));
            } else {
              // between two blocks (a gap or node selection): either neighbour may be the empty one
              const before = $anchor.nodeBefore;
              if (before) mark(before, $anchor.pos - before.nodeSize);
              mark($anchor.nodeAfter, $anchor.pos);
            }
            return found.length ? DecorationSet.create(doc, found) : null;
          },
        },
      }),
    ];
  },
});
