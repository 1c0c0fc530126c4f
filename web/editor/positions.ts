import type { Editor } from '@tiptap/core';
import { Mapping } from '@tiptap/pm/transform';

// Follows an editor's transactions while a request is awaited, so positions
// taken before it can be mapped to the document as it is afterwards.
export interface PositionWatch {
  // the position now, or none when the editor went away or the spot was deleted
  map(pos: number, assoc?: -1 | 1): number | null;
  stop(): void;
}

export function watchPositions(editor: Editor): PositionWatch {
  const mapping = new Mapping();
  const onTransaction = ({ transaction }: { transaction: { mapping: Mapping } }) => mapping.appendMapping(transaction.mapping);
  editor.on('transaction', onTransaction);
  let stopped = false;
  return {
    map(pos, assoc = 1) {
      if (editor.isDestroyed) return null;
      const result = mapping.mapResult(pos, assoc);
      return result.deleted ? null : result.pos;
    },
    stop() {
      if (stopped) return;
      stopped = true;
      editor.off('transaction', onTransaction);
    },
  };
}
