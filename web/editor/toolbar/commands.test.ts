// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { mirelTrailingNode } from '../trailingNode';
import { applyBlockStyle } from '../blockStyle';
import { textColours } from '../tables';
import {
  applyLink, checkLinkAddress, clearFormatting, currentAlignment, currentBlockStyle, indentSelection,
  linkRangeAt, modifierLabel, outdentSelection, parseFontSize, removeLink, removeLinkRange, runToolbarCommand,
} from './commands';
import { readRecentColours, recentColoursKey, recordRecentColour } from './recentColours';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

// Every transaction the editor dispatches, with its provenance source.
function makeEditor(content: JSONContent) {
  const editor = new Editor({ element: document.createElement('div'), extensions: [...documentExtensions, mirelTrailingNode], content });
  editors.push(editor);
  const sources: Array<string | undefined> = [];
  editor.on('transaction', ({ transaction }) => {
    if (transaction.docChanged) sources.push(transaction.getMeta('provenanceSource'));
  });
  return { editor, sources };
}

const text = (t: string, marks?: JSONContent['marks']): JSONContent => ({ type: 'text', text: t, ...(marks ? { marks } : {}) });
const para = (...content: JSONContent[]): JSONContent => ({ type: 'paragraph', content });
const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });
const item = (t: string): JSONContent => ({ type: 'listItem', content: [para(text(t))] });
const link = (href: string) => ({ type: 'link', attrs: { href } });

// Document position of the first occurrence of `needle`, plus `offset`.
function posOf(editor: Editor, needle: string, offset = 0): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(needle)) found = pos + node.text!.indexOf(needle);
  });
  if (found < 0) throw new Error(`no ${needle}`);
  return found + offset;
}

function select(editor: Editor, from: string, to: string) {
  editor.commands.setTextSelection({ from: posOf(editor, from), to: posOf(editor, to, to.length) });
}

describe('runToolbarCommand', () => {
  it('marks its edit as a toolbar edit and runs the chain', () => {
    const { editor, sources } = makeEditor(doc(para(text('one two'))));
    select(editor, 'one', 'one');
    expect(runToolbarCommand(editor, (c) => c.toggleBold())).toBe(true);
    expect(sources).toEqual(['toolbar']);
    expect(editor.getJSON().content![0].content![0]).toEqual(text('one', [{ type: 'bold' }]));
  });

  it('reports a command that cannot run', () => {
    const { editor, sources } = makeEditor(doc(para(text('one'))));
    expect(runToolbarCommand(editor, (c) => c.deleteTable())).toBe(false);
    expect(sources).toEqual([]);
  });
});

describe('block styles, lists, indent and alignment', () => {
  it('turns the selected word of a paragraph into a heading and reads the style back', () => {
    const { editor, sources } = makeEditor(doc(para(text('alpha beta gamma'))));
    select(editor, 'beta', 'beta');
    applyBlockStyle(editor, 'h2', (build) => runToolbarCommand(editor, build));
    expect(editor.getJSON().content!.map((b) => [b.type, b.attrs?.level ?? null, b.content?.[0].text])).toEqual([
      ['paragraph', null, 'alpha '],
      ['heading', 2, 'beta'],
      ['paragraph', null, ' gamma'],
    ]);
    expect(currentBlockStyle(editor)).toBe('h2');
    expect(sources.every((s) => s === 'toolbar')).toBe(true);
    editor.commands.setTextSelection(1);
    expect(currentBlockStyle(editor)).toBe('p');
  });

  it('indents list items by nesting them where it can, and paragraphs by level elsewhere', () => {
    const { editor } = makeEditor(doc({ type: 'bulletList', content: [item('first'), item('second')] }, para(text('plain'))));
    editor.commands.setTextSelection(posOf(editor, 'second', 1));
    indentSelection(editor);
    const list = editor.getJSON().content![0];
    expect(list.content).toHaveLength(1);
    expect(list.content![0].content![1].type).toBe('bulletList');
    outdentSelection(editor);
    expect(editor.getJSON().content![0].content).toHaveLength(2);

    editor.commands.setTextSelection(posOf(editor, 'first', 1));
    indentSelection(editor);
    expect(editor.getJSON().content![0].content![0].content![0].attrs!.indent).toBe(1);

    editor.commands.setTextSelection(posOf(editor, 'plain', 1));
    indentSelection(editor);
    indentSelection(editor);
    outdentSelection(editor);
    expect(editor.getJSON().content![1].attrs!.indent).toBe(1);
  });

  it('toggles each kind of list on and off', () => {
    const { editor } = makeEditor(doc(para(text('x'))));
    for (const [run, type] of [
      [(c: any) => c.toggleBulletList(), 'bulletList'],
      [(c: any) => c.toggleOrderedList(), 'orderedList'],
      [(c: any) => c.toggleTaskList(), 'taskList'],
    ] as const) {
      runToolbarCommand(editor, run);
      expect(editor.getJSON().content![0].type).toBe(type);
      runToolbarCommand(editor, run);
      expect(editor.getJSON().content![0].type).toBe('paragraph');
    }
  });

  it('aligns the block and reports the first active alignment', () => {
    const { editor } = makeEditor(doc(para(text('x'))));
    expect(currentAlignment(editor)).toBeNull();
    runToolbarCommand(editor, (c) => c.setTextAlign('justify'));
    expect(currentAlignment(editor)).toBe('justify');
    runToolbarCommand(editor, (c) => c.setTextAlign('center'));
    expect(editor.getJSON().content![0].attrs!.textAlign).toBe('center');
  });

  it('clears every mark and the alignment', () => {
    const { editor } = makeEditor(
      doc({ type: 'paragraph', attrs: { textAlign: 'center' }, content: [text('all', [{ type: 'bold' }, link('https://a.test/')])] }),
    );
    editor.commands.selectAll();
    clearFormatting(editor);
    const block = editor.getJSON().content![0];
    expect(block.attrs!.textAlign).toBeNull();
    expect(block.content![0].marks).toBeUndefined();
  });
});

describe('colours and sizes', () => {
  it('sets and removes the text colour and the highlight', () => {
    const { editor } = makeEditor(doc(para(text('word'))));
    editor.commands.selectAll();
    runToolbarCommand(editor, (c) => c.setColor('#c62828'));
    runToolbarCommand(editor, (c) => c.setHighlight({ color: '#fff3a3' }));
    expect(editor.getAttributes('textStyle').color).toBe('#c62828');
    expect(editor.getAttributes('highlight').color).toBe('#fff3a3');
    runToolbarCommand(editor, (c) => c.unsetColor());
    runToolbarCommand(editor, (c) => c.unsetHighlight());
    expect(editor.getJSON().content![0].content![0].marks).toBeUndefined();
  });

  it('sets a listed and a custom size', () => {
    const { editor } = makeEditor(doc(para(text('word'))));
    editor.commands.selectAll();
    runToolbarCommand(editor, (c) => c.setFontSize('18pt'));
    expect(editor.getAttributes('textStyle').fontSize).toBe('18pt');
    runToolbarCommand(editor, (c) => c.setFontSize(`${parseFontSize('10.5')}pt`));
    expect(editor.getAttributes('textStyle').fontSize).toBe('10.5pt');
  });

  it.each([
    ['4', 4], ['400', 400], ['10.5', 10.5], [' 13 ', 13], ['.5', null], ['3', null], ['401', null], ['3.99', null],
    ['', null], ['abc', null], ['12pt', null], ['-5', null],
  ])('reads the size field %j as %j', (input, expected) => {
    expect(parseFontSize(input)).toBe(expected);
  });
});

describe('links', () => {
  it.each([
    ['example.com/page', { url: 'https://example.com/page' }],
    ['  http://Example.com  ', { url: 'http://example.com/' }],
    ['HTTPS://a.test/x?y=1', { url: 'https://a.test/x?y=1' }],
    ['ftp://files.test/a', { error: 'Only http and https links can be added.' }],
    ['javascript:alert(1)', { error: 'Only http and https links can be added.' }],
    ['mailto:a@b.test', { error: 'Only http and https links can be added.' }],
    ['exa mple.com', { error: 'That does not look like a web address.' }],
    ['exa%20mple.com/page', { error: 'That does not look like a web address.' }],
    ['https://', { error: 'That does not look like a web address.' }],
    ['   ', null],
  ])('checks the address %j', (input, expected) => {
    expect(checkLinkAddress(input)).toEqual(expected);
  });

  // "see the news" with "the news" linked and "news" also bold.
  const linked = () =>
    doc(para(text('see '), text('the ', [link('https://n.test/')]), text('news', [{ type: 'bold' }, link('https://n.test/')]), text(' now')));

  it('finds the whole stretch of a link across differently marked pieces', () => {
    const { editor } = makeEditor(linked());
    const start = posOf(editor, 'the ');
    const end = posOf(editor, 'news', 4);
    expect(linkRangeAt(editor, posOf(editor, 'news', 2))).toEqual({ href: 'https://n.test/', from: start, to: end });
    expect(linkRangeAt(editor, posOf(editor, 'see', 1))).toBeNull();
    expect(linkRangeAt(editor, -1)).toBeNull();
    expect(linkRangeAt(editor, editor.state.doc.content.size + 1)).toBeNull();
  });

  it('removes the whole link from the caret inside it, keeping the bold', () => {
    const { editor, sources } = makeEditor(linked());
    editor.commands.setTextSelection(posOf(editor, 'news', 2));
    removeLink(editor);
    const pieces = editor.getJSON().content![0].content!;
    expect(pieces.some((p) => p.marks?.some((m) => m.type === 'link'))).toBe(false);
    expect(pieces.find((p) => p.text === 'news')!.marks).toEqual([{ type: 'bold' }]);
    expect(sources).toEqual(['toolbar']);
  });

  it('removes a link range from the bubble and leaves the caret at its end', () => {
    const { editor } = makeEditor(linked());
    const range = linkRangeAt(editor, posOf(editor, 'the ', 1))!;
    removeLinkRange(editor, range);
    expect(editor.state.selection.empty).toBe(true);
    expect(editor.state.selection.from).toBe(range.to);
    expect(JSON.stringify(editor.getJSON())).not.toContain('"link"');
  });

  it('links the selection, and changes an existing link over its whole range', () => {
    const { editor } = makeEditor(linked());
    select(editor, 'now', 'now');
    applyLink(editor, 'https://later.test/', null);
    expect(editor.getJSON().content![0].content!.at(-1)!.marks).toEqual([
      { type: 'link', attrs: { href: 'https://later.test/', target: '_blank', rel: 'noopener noreferrer nofollow', class: null } },
    ]);
    const range = linkRangeAt(editor, posOf(editor, 'news', 1))!;
    editor.commands.setTextSelection(1);
    applyLink(editor, 'https://changed.test/', range);
    expect(linkRangeAt(editor, posOf(editor, 'the ', 1))).toEqual({ ...range, href: 'https://changed.test/' });
  });
});

describe('tables', () => {
  it('inserts a table with a header row and edits it from the table tools', () => {
    const { editor, sources } = makeEditor(doc(para(text('before'))));
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    runToolbarCommand(editor, (c) => c.insertTable({ rows: 3, cols: 2, withHeaderRow: true }));
    const table = () => editor.getJSON().content!.find((b) => b.type === 'table')!;
    expect(table().content!.map((row) => row.content!.map((cell) => cell.type))).toEqual([
      ['tableHeader', 'tableHeader'],
      ['tableCell', 'tableCell'],
      ['tableCell', 'tableCell'],
    ]);
    // the trailing paragraph follows a table at the end
    expect(editor.getJSON().content!.at(-1)!.type).toBe('paragraph');
    runToolbarCommand(editor, (c) => c.addRowAfter());
    runToolbarCommand(editor, (c) => c.addColumnAfter());
    expect(table().content).toHaveLength(4);
    expect(table().content![0].content).toHaveLength(3);
    runToolbarCommand(editor, (c) => c.deleteColumn());
    runToolbarCommand(editor, (c) => c.deleteRow());
    expect(table().content).toHaveLength(3);
    runToolbarCommand(editor, (c) => c.deleteTable());
    expect(editor.getJSON().content!.some((b) => b.type === 'table')).toBe(false);
    expect(sources.every((s) => s === 'toolbar')).toBe(true);
  });
});

describe('recent colours', () => {
  beforeEach(() => localStorage.clear());

  it('records newest first, once, six at most, and never the empty value', () => {
    expect(recordRecentColour(null)).toEqual([]);
    expect(localStorage.getItem(recentColoursKey)).toBeNull();
    recordRecentColour('#c62828');
    expect(recordRecentColour('#c62828')).toEqual(['#c62828']);
    const seven = textColours.slice(1, 8).map((c) => c.value!);
    for (const c of seven) recordRecentColour(c);
    expect(readRecentColours()).toEqual(seven.slice(1).reverse());
    expect(recordRecentColour('')).toEqual(seven.slice(1).reverse());
  });

  it('reads a stored value that is not a list of texts as far as it can', () => {
    localStorage.setItem(recentColoursKey, 'not json');
    expect(readRecentColours()).toEqual([]);
    expect(recordRecentColour('#ABCDEF')).toEqual(['#ABCDEF']);
    localStorage.setItem(recentColoursKey, JSON.stringify({ a: 1 }));
    expect(readRecentColours()).toEqual([]);
    localStorage.setItem(recentColoursKey, JSON.stringify(['#111111', 3, null, '#222222']));
    expect(readRecentColours()).toEqual(['#111111', '#222222']);
  });
});

describe('labels', () => {
  it('names the modifier key by platform', () => {
    expect(modifierLabel('MacIntel')).toBe('⌘');
    expect(modifierLabel('Linux x86_64')).toBe('Ctrl');
  });
});
