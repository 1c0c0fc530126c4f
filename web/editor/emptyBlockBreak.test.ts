import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from './extensions';
import { freshEmptyBlockBreak } from './emptyBlockBreak';

const editors: Editor[] = [];
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame'] });
});
afterEach(() => {
  for (const e of editors.splice(0)) e.destroy();
  vi.useRealTimers();
});

const frame = async () => {
  await vi.advanceTimersByTimeAsync(20);
};

// An editor on the page, past its own start-up, with a record of every change it
// dispatches and of each break put into the page.
async function editorWith(content: string) {
  const editor = new Editor({ element: document.createElement('div'), extensions: [...documentExtensions, freshEmptyBlockBreak], content });
  document.body.append(editor.view.dom.parentElement!);
  editors.push(editor);
  await vi.advanceTimersByTimeAsync(0);
  const transactions: unknown[] = [];
  editor.on('transaction', ({ transaction }) => transactions.push(transaction));
  const moves: Node[] = [];
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) if (n.nodeName === 'BR') moves.push(n);
  }).observe(editor.view.dom, { subtree: true, childList: true });
  return { editor, transactions, moves };
}

const trailingBreak = (editor: Editor, i = 0) => editor.view.dom.children[i]?.querySelector('br.ProseMirror-trailingBreak');

describe('the break of an empty block', () => {
  it('is put back in its place after the frame that follows a change leaving the caret in it, unseen by the document, the selection and the editor', async () => {
    const { editor, transactions, moves } = await editorWith('<p>one</p><p></p>');
    editor.commands.setTextSelection(6);
    const br = trailingBreak(editor, 1);
    const before = { doc: editor.state.doc, selection: editor.state.selection, count: transactions.length };
    await frame();
    expect(moves).toEqual([br]);
    expect(trailingBreak(editor, 1)).toBe(br);
    expect(editor.state.doc).toBe(before.doc);
    expect(editor.state.selection.eq(before.selection)).toBe(true);
    expect(transactions.length).toBe(before.count);
    // nothing while nothing changes; the changes of one frame put it back once
    await frame();
    expect(moves).toEqual([br]);
    editor.commands.setTextSelection(2);
    editor.commands.setTextSelection(6);
    editor.view.dispatch(editor.state.tr.setMeta('unrelated', true));
    await frame();
    expect(moves).toEqual([br, br]);
  });

  it('is left alone when the block is written in, left or taken away before that frame, or while text is composed', async () => {
    const cases: [string, (e: Editor) => void][] = [
      ['written in', (e) => e.commands.insertContent('x')],
      ['left for another block', (e) => e.commands.setTextSelection(2)],
      ['taken away', (e) => e.commands.deleteRange({ from: 5, to: 7 })],
      ['composing', (e) => Object.defineProperty(e.view, 'composing', { get: () => true })],
    ];
    for (const [name, act] of cases) {
      const { editor, moves } = await editorWith('<p>one</p><p></p>');
      editor.commands.setTextSelection(6);
      act(editor);
      await frame();
      expect(moves, name).toEqual([]);
    }
  });

  it('keeps a caret that stood after the break', async () => {
    const { editor, moves } = await editorWith('<p></p>');
    const block = editor.view.dom.firstElementChild!;
    getSelection()!.setBaseAndExtent(block, 1, block, 1);
    await frame();
    expect(moves.length).toBe(1);
    expect([getSelection()!.anchorNode, getSelection()!.anchorOffset]).toEqual([block, 1]);
  });
});
