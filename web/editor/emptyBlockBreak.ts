import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { afterNextFrame } from './frames';

// An empty paragraph holds one line break, so that it has a line to put the caret
// on. When the first character replaces a break that was laid out along with its
// block (a new document, a new paragraph after Enter, a block laid out again as the
// editor takes the focus), WebKit without a GPU draws the whole window again: about
// 30 ms, in the frame that shows the character. A break put back in its place after
// the block's last layout is replaced without that. So after each change that
// leaves the caret in an empty block, once the frame that draws it is over, the
// block's break is taken out and put back, the same node in the same place, while
// ProseMirror is not looking: the document, the selection and the typing record see
// nothing of it.

interface DomObserver {
  stop(): void;
  start(): void;
}

const observerOf = (view: EditorView): DomObserver | null => {
  const observer = (view as unknown as { domObserver?: Partial<DomObserver> }).domObserver;
  return typeof observer?.stop === 'function' && typeof observer.start === 'function' ? (observer as DomObserver) : null;
};

// The caret's block and its lone trailing break, if the block is empty.
function emptyBlockBreak(view: EditorView): { block: HTMLElement; br: HTMLBRElement } | null {
  const { empty, $from } = view.state.selection;
  if (!empty || $from.depth < 1 || !$from.parent.isTextblock || $from.parent.content.size) return null;
  const block = view.nodeDOM($from.before());
  if (!(block instanceof HTMLElement) || block.childNodes.length !== 1) return null;
  const br = block.firstChild;
  if (!(br instanceof HTMLBRElement) || !br.classList.contains('ProseMirror-trailingBreak')) return null;
  return { block, br };
}

const emptyBlockBreakKey = new PluginKey('emptyBlockBreak');

export const freshEmptyBlockBreak = Extension.create({
  name: 'freshEmptyBlockBreak',

  addProseMirrorPlugins() {
    let pending = false;
    const check = (view: EditorView) => {
      if (pending || !emptyBlockBreak(view) || !view.editable) return;
      pending = true;
      // after the frame that draws the block
      afterNextFrame(() => {
        pending = false;
        const observer = observerOf(view);
        // the caret's block as it is then, if it is still empty and nothing is being composed
        const found = !view.isDestroyed && !view.composing && view.editable ? emptyBlockBreak(view) : null;
        if (!observer || !found) return;
        const { block, br } = found;
        const selection = block.ownerDocument.getSelection();
        const where = (s: Selection) => [s.anchorNode, s.anchorOffset, s.focusNode, s.focusOffset] as const;
        const was = selection && where(selection);
        observer.stop();
        try {
          block.appendChild(br);
          // a caret after the break would have moved before it: put it back where it was
          const now = selection && where(selection);
          if (was?.[0] && was[2] && now?.some((v, i) => v !== was[i])) selection!.setBaseAndExtent(was[0], was[1], was[2], was[3]);
        } finally {
          observer.start();
        }
      });
    };
    return [
      new Plugin({
        key: emptyBlockBreakKey,
        view: (view) => {
          check(view);
          return { update: check };
        },
      }),
    ];
  },
});
