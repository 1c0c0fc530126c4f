import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

interface Highlight {
  threadId: string | null;
  decorations: DecorationSet;
}

const key = new PluginKey<Highlight>('mirelActiveThread');

function decorate(doc: PMNode, threadId: string | null): DecorationSet {
  if (!threadId) return DecorationSet.empty;
  const found: Decoration[] = [];
  doc.descendants((node, pos) => {
    if (node.isText && node.marks.some((m) => m.type.name === 'comment' && m.attrs.threadId === threadId)) {
      found.push(Decoration.inline(pos, pos + node.nodeSize, { class: 'np-comment-active' }));
    }
  });
  return DecorationSet.create(doc, found);
}

// Drawn as decorations: a class set on the editor's own spans would be taken
// for a change of the text and drawn away again.
const plugin = new Plugin<Highlight>({
  key,
  state: {
    init: () => ({ threadId: null, decorations: DecorationSet.empty }),
    apply(tr, old, _before, state) {
      const next = tr.getMeta(key) as string | null | undefined;
      const threadId = next === undefined ? old.threadId : next;
      if (next === undefined && !tr.docChanged) return old;
      return { threadId, decorations: decorate(state.doc, threadId) };
    },
  },
  props: {
    decorations: (state) => key.getState(state)?.decorations,
  },
});

export function highlightActiveThread(editor: Editor, threadId: string | null): void {
  if (editor.isDestroyed) return;
  if (!key.getState(editor.state)) editor.registerPlugin(plugin);
  editor.view.dispatch(editor.state.tr.setMeta(key, threadId).setMeta('addToHistory', false));
}
