// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
import { countWords } from '@/contract';
import { formatSelectionFigures, formatWordCount, selectionFigures, wordCount } from './figures';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

function makeEditor(html: string): Editor {
  const editor = new Editor({ element: document.createElement('div'), extensions: documentExtensions, content: html });
  editors.push(editor);
  return editor;
}

describe('word count', () => {
  it('counts runs of non-blank characters, blocks and line breaks apart', () => {
    expect(countWords('  one  two\tthree\n')).toBe(3);
    expect(countWords('\u00a0')).toBe(0);
    const editor = makeEditor('<p>one<br>two</p><ul><li><p>three</p></li><li><p>four</p></li></ul><p>five</p><table><tr><td>six</td><td>seven</td></tr></table>');
    expect(wordCount(editor.state.doc)).toBe(7);
    expect(wordCount(editor.state.doc)).toBe(editor.getText().split(/\s+/).filter(Boolean).length);
  });

  it('changes when the text changes without changing its size', () => {
    const editor = makeEditor('<p>abc</p>');
    expect(wordCount(editor.state.doc)).toBe(1);
    const size = editor.state.doc.content.size;
    editor.chain().selectAll().insertContent('a b').run();
    expect(editor.state.doc.content.size).toBe(size);
    expect(wordCount(editor.state.doc)).toBe(2);
  });

  it('follows every kind of edit from the document counted before, and any other document', () => {
    const words = (e: Editor) => e.getText({ blockSeparator: ' ' }).split(/\s+/).filter(Boolean).length;
    const editor = makeEditor('<p>one two</p><p>three</p><p>four five six</p><p>seven</p>');
    const other = makeEditor('<p>a b c d e f g h</p>');
    const edits: Array<[string, (e: Editor) => unknown]> = [
      ['typing in the middle block', (e) => e.chain().setTextSelection(12).insertContent(' more words').run()],
      ['a block split', (e) => e.chain().setTextSelection(3).splitBlock().run()],
      ['blocks joined', (e) => e.chain().setTextSelection(5).joinBackward().run()],
      ['the first block removed', (e) => e.commands.deleteRange({ from: 0, to: e.state.doc.child(0).nodeSize })],
      ['the last block removed', (e) => e.commands.deleteRange({ from: e.state.doc.content.size - e.state.doc.lastChild!.nodeSize, to: e.state.doc.content.size })],
      ['the same block repeated', (e) => e.chain().setContent('<p>x</p><p>x</p><p>x</p>').setTextSelection(4).insertContent('<p>x</p>').run()],
      ['everything replaced', (e) => e.chain().selectAll().insertContent('<p>just this</p>').run()],
    ];
    for (const [what, edit] of edits) {
      wordCount(editor.state.doc);
      edit(editor);
      expect(wordCount(editor.state.doc), what).toBe(words(editor));
      // a document that shares nothing with the one counted last
      expect(wordCount(other.state.doc), what).toBe(8);
    }
  });
});

describe('selection figures', () => {
  it('counts words and characters of the selection, blocks as spaces', () => {
    const editor = makeEditor('<p>one</p><p>two</p>');
    editor.commands.selectAll();
    const figures = selectionFigures(editor.state)!;
    expect(figures).toEqual({ words: 2, chars: 7 });
    expect(formatSelectionFigures(figures)).toBe('2 words, 7 characters selected');
    expect(formatSelectionFigures({ words: 1, chars: 1 })).toBe('1 word, 1 character selected');
    expect(formatSelectionFigures({ words: 1200, chars: 5000 })).toBe(`${(1200).toLocaleString()} words, ${(5000).toLocaleString()} characters selected`);
  });

  it('gives none for an empty or blank selection', () => {
    const editor = makeEditor('');
    editor.commands.setContent({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a   b' }] }] });
    expect(selectionFigures(editor.state)).toBeNull();
    editor.commands.setTextSelection({ from: 2, to: 5 });
    expect(selectionFigures(editor.state)).toBeNull();
  });

  it('counts characters as code points', () => {
    const editor = makeEditor('<p>😀 é</p>');
    editor.commands.selectAll();
    expect(selectionFigures(editor.state)).toEqual({ words: 2, chars: 3 });
  });

  it('writes the count with the target', () => {
    expect(formatWordCount(12, '300-800')).toBe('12 / 300-800 words');
    expect(formatWordCount(12, undefined)).toBe('12 words');
  });
});
