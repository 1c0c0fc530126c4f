// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor, generateHTML } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { documentExtensions, documentSchema, emptyDocument, readDocument } from './extensions';
import { mirelShortcuts } from './shortcuts';
import { mirelTrailingNode } from './trailingNode';
import { parseDimension } from './image';
import { parseIndent } from './indent';
import { steppedFontSize } from './shortcuts';
import { fontSizes, highlightColours, textColours, builtInFonts } from './tables';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

function makeEditor(content: JSONContent, editable = true): Editor {
  const editor = new Editor({
    element: document.createElement('div'),
    extensions: [...documentExtensions, mirelShortcuts, mirelTrailingNode],
    content,
    editable,
  });
  editors.push(editor);
  return editor;
}

const para = (text: string, attrs?: Record<string, unknown>): JSONContent => ({
  type: 'paragraph',
  ...(attrs ? { attrs } : {}),
  content: text ? [{ type: 'text', text }] : undefined,
});
const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });

function press(editor: Editor, init: KeyboardEventInit) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  editor.view.dom.dispatchEvent(event);
  return event;
}

describe('schema', () => {
  it('orders marks by priority: link, textStyle, then the list order', () => {
    expect(Object.keys(documentSchema.marks)).toEqual([
      'link', 'textStyle', 'bold', 'italic', 'underline', 'strike', 'subscript', 'superscript', 'highlight', 'comment',
    ]);
    expect(Object.keys(documentSchema.nodes)).toContain('taskItem');
    expect(Object.keys(documentSchema.nodes)).not.toContain('codeBlock');
  });

  it('has the tables at their sizes', () => {
    expect(fontSizes).toHaveLength(13);
    expect(textColours).toHaveLength(24);
    expect(highlightColours).toHaveLength(18);
    expect(builtInFonts.map((f) => f.label)).toContain('Atkinson Hyperlegible');
  });

  it('refuses a document that does not fit instead of emptying it', () => {
    expect(readDocument(emptyDocument).childCount).toBe(1);
    expect(() => readDocument({ type: 'doc', content: [{ type: 'codeBlock' }] })).toThrow(/does not fit/);
    expect(() => readDocument({ type: 'doc', content: [{ type: 'bulletList', content: [para('x')] }] })).toThrow(/does not fit/);
    expect(() => readDocument(null)).toThrow(/does not fit/);
    expect(() => readDocument({ type: 'paragraph' })).toThrow(/does not fit/);
  });
});

describe('HTML forms', () => {
  const html = (content: JSONContent) => generateHTML(content, documentExtensions);

  it.each([
    ['5000', 4000],
    ['0', null],
    ['-2', null],
    ['abc', null],
    ['320', 320],
  ])('image width %s reads as %s', (raw, expected) => {
    expect(parseDimension(raw)).toBe(expected);
  });

  it.each([
    ['12', 8],
    ['-3', 0],
    ['x', 0],
    ['4', 4],
  ])('data-indent %s reads as %s', (raw, expected) => {
    expect(parseIndent(raw)).toBe(expected);
  });

  it('writes indent only above 0', () => {
    expect(html(doc(para('a', { indent: 0 })))).toBe('<p>a</p>');
    expect(html(doc(para('a', { indent: 2 })))).toMatch(/^<p data-indent="2" style="margin-left: 5rem;?">a<\/p>$/);
  });

  it('writes images with class and alignment, and comments as spans', () => {
    const out = html(doc({ type: 'image', attrs: { imageId: 'i1', caption: 'Cap', width: 200 } }));
    expect(out).toBe('<img class="np-image" data-image-id="i1" data-caption="Cap" title="Cap" data-align="center" width="200">');
    const c = html(doc({ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'comment', attrs: { threadId: 't1', resolved: true } }] }] }));
    expect(c).toBe('<p><span class="np-comment" data-thread-id="t1" data-resolved="true">x</span></p>');
  });

  it('keeps unsafe stored style values out of the HTML', () => {
    const styled = (attrs: Record<string, unknown>) =>
      html(doc({ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'textStyle', attrs }] }] }));
    const good = styled({ color: '#c62828', fontSize: '14pt', fontFamily: "'Lora', Georgia, serif" });
    expect(good).toMatch(/font-family: .{0,8}Lora.{0,8}, Georgia, serif/);
    expect(good).toContain('font-size: 14pt');
    expect(good).toMatch(/color: (#c62828|rgb\(198, 40, 40\))/);
    const bad = styled({ color: 'red;background:url(x)', fontSize: '1px;position:fixed', fontFamily: 'x;}' });
    expect(bad).not.toMatch(/url|position|;\}/);
    const hl = html(doc({ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'highlight', attrs: { color: 'x;background:url(y)' } }] }] }));
    expect(hl).not.toContain('url');
    expect(html(doc(para('a', { textAlign: 'center;color:red' })))).toBe('<p>a</p>');
  });
});

describe('commands', () => {
  it('indentBlock only moves blocks that can move', () => {
    const editor = makeEditor(doc(para('a', { indent: 8 }), para('b', { indent: 8 })));
    editor.commands.selectAll();
    expect(editor.commands.indentBlock()).toBe(false);
    const mixed = makeEditor(doc(para('a', { indent: 3 }), para('b', { indent: 8 })));
    mixed.commands.selectAll();
    expect(mixed.commands.indentBlock()).toBe(true);
    expect(mixed.getJSON().content!.map((n) => n.attrs!.indent)).toEqual([4, 8]);
  });

  it('restyles only the selected stretch of a block', () => {
    const editor = makeEditor(doc(para('one two three')));
    editor.commands.setTextSelection({ from: 5, to: 8 });
    press(editor, { key: '2', code: 'Digit2', ctrlKey: true, altKey: true });
    const blocks = editor.getJSON().content!;
    expect(blocks.map((b) => [b.type, b.attrs?.level ?? null, b.content?.[0].text])).toEqual([
      ['paragraph', null, 'one '],
      ['heading', 2, 'two'],
      ['paragraph', null, ' three'],
    ]);
    const whole = makeEditor(doc(para('all of it')));
    whole.commands.selectAll();
    press(whole, { key: '1', code: 'Digit1', ctrlKey: true, altKey: true });
    expect(whole.getJSON().content!.map((b) => b.type)).toEqual(['heading']);
  });

  it.each([
    ['13pt', 1, '14pt'],
    ['72pt', 1, '72pt'],
    [undefined, -1, '11pt'],
    ['100pt', -1, '11pt'],
  ] as const)('font size %s steps %s to %s', (from, dir, to) => {
    expect(steppedFontSize(from, dir)).toBe(to);
  });

  it('Mod-] nests a list item when it can, else indents the paragraph', () => {
    const list = makeEditor(doc({ type: 'bulletList', content: [{ type: 'listItem', content: [para('a')] }, { type: 'listItem', content: [para('b')] }] }));
    list.commands.setTextSelection(8);
    press(list, { key: ']', code: 'BracketRight', ctrlKey: true });
    expect(list.getJSON().content![0].content).toHaveLength(1);
    list.commands.setTextSelection(3);
    press(list, { key: ']', code: 'BracketRight', ctrlKey: true });
    expect(list.getJSON().content![0].content![0].content![0].attrs!.indent).toBe(1);
    const plain = makeEditor(doc(para('p')));
    press(plain, { key: ']', code: 'BracketRight', ctrlKey: true });
    expect(plain.getJSON().content![0].attrs!.indent).toBe(1);
  });

  it('Alt+Shift+U toggles underline by physical key, not with Ctrl', () => {
    const editor = makeEditor(doc(para('word')));
    editor.commands.selectAll();
    const seen: unknown[] = [];
    editor.on('transaction', ({ transaction }) => seen.push(transaction.getMeta('provenanceSource')));
    const event = press(editor, { key: 'Ú', code: 'KeyU', altKey: true, shiftKey: true });
    expect(event.defaultPrevented).toBe(true);
    expect(editor.isActive('underline')).toBe(true);
    expect(seen).toContain('toolbar');
    press(editor, { key: 'U', code: 'KeyU', altKey: true, shiftKey: true, ctrlKey: true });
    expect(editor.isActive('underline')).toBe(true);
  });

  it('clear formatting removes comments, links and bold, and the alignment', () => {
    const editor = makeEditor(doc({
      type: 'paragraph',
      attrs: { textAlign: 'center' },
      content: [{ type: 'text', text: 'x', marks: [{ type: 'bold' }, { type: 'link', attrs: { href: 'https://a.example' } }, { type: 'comment', attrs: { threadId: 't' } }] }],
    }));
    editor.commands.selectAll();
    press(editor, { key: '\\', code: 'Backslash', ctrlKey: true });
    const p = editor.getJSON().content![0];
    expect(p.attrs!.textAlign).toBeNull();
    expect(p.content![0].marks).toBeUndefined();
  });
});

describe('marks and trailing paragraph', () => {
  it('keeps overlapping comment threads and does not grow a comment at its edge', () => {
    const editor = makeEditor(doc({
      type: 'paragraph',
      content: [{ type: 'text', text: 'ab', marks: [{ type: 'comment', attrs: { threadId: 't1' } }, { type: 'comment', attrs: { threadId: 't2' } }] }],
    }));
    expect(editor.state.doc.firstChild!.firstChild!.marks).toHaveLength(2);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 3)).insertText('c'));
    const runs = editor.getJSON().content![0].content!;
    expect(runs.at(-1)).toEqual({ type: 'text', text: 'c' });
  });

  it('adds a paragraph after a trailing table while editable, kept by undo-less meta', () => {
    const editor = makeEditor(doc(para('x')));
    editor.commands.insertTable({ rows: 2, cols: 2 });
    expect(editor.state.doc.lastChild!.type.name).toBe('paragraph');
    expect(editor.state.doc.child(editor.state.doc.childCount - 2).type.name).toBe('table');
    const readOnly = makeEditor(doc(para('x'), { type: 'horizontalRule' }), false);
    readOnly.view.dispatch(readOnly.state.tr.setMeta('x', 1));
    expect(readOnly.state.doc.lastChild!.type.name).toBe('horizontalRule');
  });
});
