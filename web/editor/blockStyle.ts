import type { ChainedCommands, Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import type { EditorState } from '@tiptap/pm/state';

export type BlockStyle = 'p' | 'h1' | 'h2' | 'h3' | 'h4' | 'h5' | 'h6';
export type ChainRunner = (build: (chain: ChainedCommands) => ChainedCommands) => boolean;

// The chain the toolbar and the shortcuts share: focused, marked as a toolbar edit.
export function toolbarChain(editor: Editor): ChainRunner {
  return (build) => build(editor.chain().focus().setMeta('provenanceSource', 'toolbar')).run();
}

export function isPartialBlockSelection(state: EditorState): boolean {
  const { empty, $from, $to } = state.selection;
  if (empty || !$from.sameParent($to) || !$from.parent.isTextblock) return false;
  return $from.parentOffset > 0 || $to.parentOffset < $from.parent.content.size;
}

function styleCommand(chain: ChainedCommands, style: BlockStyle): ChainedCommands {
  if (style === 'p') return chain.setParagraph();
  const level = Number(style.slice(1)) as 1 | 2 | 3 | 4 | 5 | 6;
  return chain.setHeading({ level });
}

export function applyBlockStyle(editor: Editor, style: BlockStyle, run: ChainRunner): boolean {
  if (!isPartialBlockSelection(editor.state)) return run((chain) => styleCommand(chain, style));
  return run((chain) =>
    styleCommand(
      chain.command(({ tr }) => {
        const { from, to, $from } = tr.selection;
        let offset = 0;
        if (to < $from.end()) tr.split(to);
        if (from > $from.start()) {
          tr.split(from);
          offset = 2;
        }
        tr.setSelection(TextSelection.create(tr.doc, from + offset, to + offset));
        return true;
      }),
      style,
    ),
  );
}
