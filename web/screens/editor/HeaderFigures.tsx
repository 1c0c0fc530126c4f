import type { Editor } from '@tiptap/react';
import type { EditorState } from '@tiptap/pm/state';
import { HeaderTip } from './HeaderTip';
import { formatSelectionFigures, formatWordCount, sameFigures, selectionFigures, wordCount } from './figures';
import { useEditorValue } from './editorValue';

const countOf = (state: EditorState) => wordCount(state.doc);
const docOf = (state: EditorState) => state.doc;

const afterFrame = { afterFrame: true };

// The document's count, redrawn with whoever reads it when the count changes and not
// before, in the frame after the key's.
export function WithWordCount({ editor, children }: { editor: Editor | null; children: (words: number) => React.ReactElement }) {
  return children(useEditorValue(editor, countOf, 0, Object.is, docOf, afterFrame));
}

// The header's figures: the selection's while there is one, else the document's count.
export function HeaderFigures({ editor, target }: { editor: Editor | null; target: string | undefined }) {
  const figures = useEditorValue(editor, selectionFigures, null, sameFigures, undefined, afterFrame);
  return figures ? (
    <HeaderTip tip="Selected">
      <span className="shrink-0 whitespace-nowrap px-1 text-xs tabular-nums text-muted-foreground" data-figures="selection">
        {formatSelectionFigures(figures)}
      </span>
    </HeaderTip>
  ) : (
    <WithWordCount editor={editor}>
      {(words) => (
        <span className="shrink-0 whitespace-nowrap px-1 text-xs tabular-nums text-muted-foreground" data-figures="count">
          {formatWordCount(words, target)}
        </span>
      )}
    </WithWordCount>
  );
}
