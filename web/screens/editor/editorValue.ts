import { useCallback, useRef, useSyncExternalStore } from 'react';
import type { Editor } from '@tiptap/react';
import type { EditorState } from '@tiptap/pm/state';
import { afterNextFrame } from '@/editor/frames';

const noop = () => {};

// One figure read from the editor's state, redrawing its reader only when the figure
// itself changes. `input` names what the figure depends on, so it is worked out again
// only when that changes (the document for a count, the state for anything else).
// `afterFrame` puts the figure's change in the frame after the one that draws the
// key: a software renderer that has to draw the text and a figure far from it in
// one frame draws the whole window again.
export function useEditorValue<T>(
  editor: Editor | null,
  select: (state: EditorState) => T,
  fallback: T,
  same: (a: T, b: T) => boolean = Object.is,
  input: (state: EditorState) => unknown = (state) => state,
  { afterFrame = false }: { afterFrame?: boolean } = {},
): T {
  const last = useRef<{ editor: Editor | null; input: unknown; value: T } | null>(null);
  const subscribe = useCallback(
    (listener: () => void) => {
      if (!editor) return noop;
      let waiting: (() => void) | null = null;
      const heard = afterFrame
        ? () => {
            waiting ??= afterNextFrame(() => {
              waiting = null;
              listener();
            });
          }
        : listener;
      editor.on('transaction', heard);
      return () => {
        editor.off('transaction', heard);
        waiting?.();
        waiting = null;
      };
    },
    [editor, afterFrame],
  );
  const read = () => {
    if (!editor || editor.isDestroyed) return fallback;
    const state = editor.state;
    const key = input(state);
    const held = last.current;
    if (held && held.editor === editor && held.input === key) return held.value;
    const next = select(state);
    const value = held && held.editor === editor && same(held.value, next) ? held.value : next;
    last.current = { editor, input: key, value };
    return value;
  };
  return useSyncExternalStore(subscribe, read);
}
