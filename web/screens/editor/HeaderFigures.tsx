import type { Editor } from '@tiptap/react';
import type { EditorState } from '@tiptap/pm/state';
import { HeaderTip } from './HeaderTip';
import { formatSelectionFigures, formatWordCount, sameFigures, selectionFigures, wordCount } from './figures';
import { useEditorValue } from './editorValue';

const countOf = (state: EditorState) => wordCount(state.doc);
const docOf = (state: EditorState) => state.doc;

const afterFrame = { afterFrame: true };

// The document's count, redrawn with whoever reads it when the count changes and not
// before, in the frame after the key's. A reader that needs less than the count says
// with `same` which counts are alike to it: it keeps the count it was drawn with until
// one that is not alike comes.
export function WithWordCount({
  editor,
  same = Object.is,
  children,
}: {
  editor: Editor | null;
  same?: (a: number, b: number) => boolean;
  children: (words: number) => React.ReactElement;
}) {
  return children(useEditorValue(editor, countOf, 0, same, docOf, afterFrame));
}

// For a reader that only asks whether the document has any words.
export const sameEmptiness = (a: number, b: number) => (a > 0) === (b > 0);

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
