import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import type { Editor } from '@tiptap/react';
import type { EditorState } from '@tiptap/pm/state';
import { useEditorValue } from './editorValue';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// Just enough of an editor: a state holding a number and its transaction event.
function fakeEditor() {
  const listeners = new Set<() => void>();
  const editor = {
    state: { n: 0 } as unknown as EditorState,
    isDestroyed: false,
    on: (_: string, l: () => void) => listeners.add(l),
    off: (_: string, l: () => void) => listeners.delete(l),
  };
  const change = (n: number) => act(() => ((editor.state = { n } as unknown as EditorState), listeners.forEach((l) => l())));
  return { editor: editor as unknown as Editor, change, listening: () => listeners.size };
}

const valueOf = (state: EditorState) => (state as unknown as { n: number }).n;

function Reader({ editor, afterFrame, renders }: { editor: Editor; afterFrame: boolean; renders: number[] }) {
  const n = useEditorValue(editor, valueOf, -1, Object.is, undefined, { afterFrame });
  renders.push(n);
  return <span data-n={n} />;
}

describe('a figure read from the editor', () => {
  it('follows each change at once, or once the frame that draws the change is done', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    for (const afterFrame of [false, true]) {
      const { editor, change } = fakeEditor();
      const renders: number[] = [];
      const { container, unmount } = render(<Reader editor={editor} afterFrame={afterFrame} renders={renders} />);
      const shown = () => container.querySelector('span')?.getAttribute('data-n');
      change(1);
      change(2);
      change(3);
      expect(shown()).toBe(afterFrame ? '0' : '3');
      act(() => void vi.advanceTimersByTime(50));
      expect(shown()).toBe('3');
      // three changes in one frame draw the figure once
      if (afterFrame) expect(renders).toEqual([0, 3]);
      unmount();
    }
  });

  it('a change still waiting when the reader goes is dropped with it', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const { editor, change, listening } = fakeEditor();
    const renders: number[] = [];
    const { unmount } = render(<Reader editor={editor} afterFrame renders={renders} />);
    change(1);
    unmount();
    act(() => void vi.advanceTimersByTime(50));
    expect([renders, listening()]).toEqual([[0], 0]);
  });
});
