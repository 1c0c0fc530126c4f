import type { Editor } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';
import { MessageSquare } from 'lucide-react';
import { Button } from '@/ui/button';
import { HeaderTip } from '../HeaderTip';
import { useEditorValue } from '../editorValue';

const selectionShown = (state: EditorState) => !state.selection.empty;

export interface CommentButtonProps {
  editor: Editor | null;
  openThreads: number;
  onComment: () => void;
}

// The header's comment button, redrawn when a selection comes or goes and not on every key.
export function CommentButton({ editor, openThreads, onComment }: CommentButtonProps) {
  const hasSelection = useEditorValue(editor, selectionShown, false);
  return (
    <HeaderTip tip="Comment on the selection">
      <Button
        variant="ghost"
        size="sm"
        className="shrink-0 px-2"
        aria-label="Comment on the selection"
        disabled={!editor || !hasSelection}
        onMouseDown={(e) => e.preventDefault()}
        onClick={onComment}
      >
        <MessageSquare aria-hidden />
        {openThreads ? <span className="text-xs tabular-nums">{openThreads}</span> : null}
      </Button>
    </HeaderTip>
  );
}
