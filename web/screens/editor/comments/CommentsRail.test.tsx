// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { Editor } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
import { TooltipProvider } from '@/ui/tooltip';
import { CommentsRail } from './CommentsRail';
import type { CommentThread } from './layout';
import { useComments } from './useComments';

const answer = vi.hoisted(() => ({ threads: [] as unknown[] }));
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: vi.fn(async () => ({ threads: answer.threads })),
}));

const doc: JSONContent = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'The harbour opens in May.' }] }] };
const mine: CommentThread = {
  threadId: '80000000-0000-4000-8000-000000000001',
  status: 'open',
  quote: 'harbour',
  comments: [{ id: 'c1', authorName: 'Wren Writer', createdAt: '2026-01-01T00:00:00Z', editedAt: '', body: 'Which one?', mine: true }],
};

const editors: Editor[] = [];
beforeEach(() => {
  // the presses below are the browser's own, outside act: what is drawn by the time they return is what the next key meets
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
});
afterEach(() => {
  cleanup();
  editors.splice(0).forEach((e) => e.destroy());
  answer.threads = [];
});

// The page's part in it: the comments state, a Comment button that keeps the text's focus, and the rail.
function Page({ editor }: { editor: Editor }) {
  const c = useComments('doc-1', editor, 0);
  return (
    <>
      <button type="button" onMouseDown={(e) => e.preventDefault()} onClick={() => c.start()}>
        Comment
      </button>
      <CommentsRail
        docId="doc-1"
        editor={editor}
        canEdit
        threads={c.threads}
        reload={c.reload}
        activeThread={c.activeThread}
        onSelectThread={c.setActiveThread}
        scroller={document.body}
        pending={c.target}
        onCancelPending={c.cancel}
        onCreated={c.created}
        onNotice={() => {}}
      />
    </>
  );
}

async function setUp() {
  const element = document.createElement('div');
  document.body.append(element);
  const editor = new Editor({ element, extensions: documentExtensions, content: doc });
  editors.push(editor);
  render(
    <TooltipProvider>
      <Page editor={editor} />
    </TooltipProvider>,
  );
  // the thread list's answer
  await act(async () => {});
  return editor;
}

const press = (el: Element) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));

describe('opening a text area of the rail', () => {
  it('Comment gives the composer the focus before the press returns, and Escape gives it back to the text on its passage', async () => {
    const editor = await setUp();
    editor.commands.setTextSelection({ from: 5, to: 12 });
    editor.view.focus();
    expect(editor.view.hasFocus()).toBe(true);

    press(screen.getByRole('button', { name: 'Comment' }));
    // nothing awaited: a key pressed now lands in the composer, not in the text under the selection
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Add a comment' }));
    expect(editor.view.hasFocus()).toBe(false);
    expect(editor.state.doc.textContent).toBe('The harbour opens in May.');

    screen.getByRole('textbox', { name: 'Add a comment' }).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await act(async () => {});
    expect(screen.queryByRole('textbox', { name: 'Add a comment' })).toBeNull();
    expect(editor.view.hasFocus()).toBe(true);
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([5, 12]);
  });

  it('Edit gives its box the focus before the press returns', async () => {
    answer.threads = [mine];
    await setUp();
    await act(async () => void press(await screen.findByText('Which one?')));
    press(screen.getByRole('button', { name: 'Edit' }));
    const box = screen.getByRole('textbox', { name: 'Edit comment' });
    expect(document.activeElement).toBe(box);
    expect((box as HTMLTextAreaElement).value).toBe('Which one?');
  });
});
