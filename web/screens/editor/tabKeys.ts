import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { toolbarChain } from '@/editor/blockStyle';

function inListItem(editor: Editor): boolean {
  const { $from } = editor.state.selection;
  for (let d = $from.depth; d > 0; d--) {
    const name = $from.node(d).type.name;
    if (name === 'listItem' || name === 'taskItem') return true;
  }
  return false;
}

// Tab and Shift+Tab never take the writer out of the text. Lists and tables
// bind them first (their own indent and cell moves); what reaches here indents
// the block as the toolbar's indent buttons do, and inside a list item that
// cannot move any further it does nothing at all.
export const tabKeys = Extension.create({
  name: 'mirelTabKeys',
  // below every other binding of the page, so theirs run first
  priority: 10,

  addKeyboardShortcuts() {
    const editor = this.editor;
    const shift = (command: 'indentBlock' | 'outdentBlock') => () => {
      if (editor.isEditable && !inListItem(editor)) toolbarChain(editor)((c) => c[command]());
      return true;
    };
    return { Tab: shift('indentBlock'), 'Shift-Tab': shift('outdentBlock') };
  },
});
