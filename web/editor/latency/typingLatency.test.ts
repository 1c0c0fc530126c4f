import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { caretIntoText, typeAtCaretKey, typedCaretPoint, typedText, typingLatency } from './typingLatency';

const editors: Editor[] = [];
afterEach(() => {
  for (const e of editors.splice(0)) e.destroy();
});

function editorWith(content = '<p></p>', element = document.createElement('div')) {
  const inputs: string[] = [];
  // what the typing record had been told when each change was dispatched
  const seenAtDispatch: string[][] = [];
  const editor = new Editor({
    element,
    extensions: [...documentExtensions, typingLatency.configure({ onInput: (_e, type) => inputs.push(type) })],
    content,
  });
  editor.on('beforeTransaction', ({ transaction }) => {
    if (transaction.docChanged) seenAtDispatch.push([...inputs]);
  });
  editors.push(editor);
  return { editor, inputs, seenAtDispatch };
}

const press = (editor: Editor, key: string, extra: Partial<KeyboardEvent> = {}) => {
  const event = { isTrusted: true, key, charCode: [...key].length === 1 ? key.codePointAt(0) : key === 'Enter' ? 13 : 0, isComposing: false, ...extra };
  return editor.view.someProp('handleKeyPress', (f) => f(editor.view, event as KeyboardEvent)) ?? false;
};

describe('direct typing', () => {
  it('inserts a typed character at the caret, recorded as typed input before its change goes out', () => {
    const { editor, inputs, seenAtDispatch } = editorWith('<p>ab</p>');
    editor.commands.setTextSelection(2);
    expect(press(editor, 'x')).toBe(true);
    expect(editor.getText()).toBe('axb');
    expect(editor.state.selection.from).toBe(3);
    expect(inputs).toEqual(['insertText']);
    expect(seenAtDispatch).toEqual([['insertText']]);
  });

  it('leaves every key to the browser once its plug-in is taken out', () => {
    const { editor, inputs } = editorWith('<p>ab</p>');
    editor.unregisterPlugin(typeAtCaretKey);
    editor.commands.setTextSelection(2);
    expect(press(editor, 'x')).toBe(false);
    expect(editor.getText()).toBe('ab');
    expect(inputs).toEqual([]);
  });

  it('keeps the marks the caret carries and the input rules of typed text', () => {
    const { editor } = editorWith('<p></p>');
    editor.commands.setTextSelection(1);
    editor.commands.toggleBold();
    press(editor, 'b');
    expect(editor.getJSON().content?.[0].content?.[0].marks).toEqual([{ type: 'bold' }]);

    const rules = editorWith('<p></p>');
    rules.editor.commands.setTextSelection(1);
    press(rules.editor, '#');
    press(rules.editor, ' ');
    expect(rules.editor.getJSON().content?.[0].type).toBe('heading');
  });

  it.each([
    ['an untrusted event', 'x', { isTrusted: false }],
    ['a key during composition', 'x', { isComposing: true }],
    ['a key held with Alt', 'x', { altKey: true }],
    ['a key held with Meta', 'x', { metaKey: true }],
    ['Enter', 'Enter', {}],
    ['a key that types nothing', 'Tab', {}],
  ])('leaves %s to the browser', (_name, key, extra) => {
    const { editor, inputs } = editorWith('<p>ab</p>');
    editor.commands.setTextSelection(2);
    expect(press(editor, key, extra as Partial<KeyboardEvent>)).toBe(false);
    expect(editor.getText()).toBe('ab');
    expect(inputs).toEqual([]);
  });

  it('leaves a selection to the editor\'s own key press handling', () => {
    const { editor, inputs } = editorWith('<p>abc</p>');
    editor.commands.setTextSelection({ from: 1, to: 3 });
    expect(press(editor, 'x')).toBe(false);
    expect(inputs).toEqual([]);
  });

  it.each([
    ['a', 'a'], ['É', 'É'], ['😀', '😀'], [' ', ' '], ['Enter', null], ['Dead', null], ['\t', null], ['ab', null],
  ])('the text of key %j is %j', (key, text) => {
    expect(typedText({ key, charCode: [...key].length === 1 ? key.codePointAt(0)! : 0, isComposing: false })).toBe(text);
  });
});

describe('the caret after a typed character', () => {
  // the block's text before the point, and whether the point is in a text node of its own
  const described = (point: { node: Node; offset: number } | null) =>
    point && { text: point.node.textContent?.slice(0, point.offset), parent: point.node.parentElement?.nodeName };

  it.each([
    ['the end of a paragraph', '<p>ab</p>', 3, [], 'x', { text: 'abx', parent: 'P' }],
    ['mid-text', '<p>ab</p>', 2, [], 'x', { text: 'ax', parent: 'P' }],
    ['an empty paragraph', '<p></p>', 1, [], 'x', { text: 'x', parent: 'P' }],
    ['plain after bold', '<p><strong>ab</strong></p>', 3, ['unsetBold'], 'c', { text: 'c', parent: 'P' }],
    ['bold inside bold', '<p><strong>ab</strong></p>', 3, [], 'c', { text: 'abc', parent: 'STRONG' }],
    ['an emoji', '<p>a</p>', 2, [], '😀', { text: 'a😀', parent: 'P' }],
    ['after an emoji', '<p>a😀</p>', 4, [], 'b', { text: 'a😀b', parent: 'P' }],
    ['a list item', '<ul><li><p>it</p></li></ul>', 5, [], 'x', { text: 'itx', parent: 'P' }],
  ] as const)('at %s: inside the text node that holds it, at its end', (_name, content, at, commands, key, want) => {
    const { editor } = editorWith(content);
    editor.commands.setTextSelection(at);
    for (const c of commands) editor.commands[c]();
    press(editor, key);
    expect(described(typedCaretPoint(editor.view))).toEqual(want);
  });

  it('has no point for a selection that is not a caret', () => {
    const { editor } = editorWith('<p>abc</p>');
    editor.commands.setTextSelection({ from: 1, to: 3 });
    expect(typedCaretPoint(editor.view)).toBeNull();
  });

  it('moves the browser\'s selection from the paragraph beside the text into the text, and only in a focused editor', () => {
    const element = document.body.appendChild(document.createElement('div'));
    try {
      const { editor } = editorWith('<p>ab</p>', element);
      editor.commands.setTextSelection(3);
      const p = editor.view.dom.querySelector('p')!;
      const dom = document.getSelection()!;
      // not focused: the page's selection is not the editor's to move
      dom.collapse(p, 1);
      caretIntoText(editor.view);
      expect([dom.focusNode, dom.focusOffset]).toEqual([p, 1]);

      editor.view.focus();
      dom.collapse(p, 1);
      caretIntoText(editor.view);
      expect([dom.focusNode, dom.focusOffset]).toEqual([p.firstChild, 2]);
    } finally {
      element.remove();
    }
  });
});
