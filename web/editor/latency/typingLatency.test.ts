import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { typeAtCaretKey, typedText, typingLatency } from './typingLatency';

const editors: Editor[] = [];
afterEach(() => {
  for (const e of editors.splice(0)) e.destroy();
});

function editorWith(content = '<p></p>') {
  const inputs: string[] = [];
  // what the typing record had been told when each change was dispatched
  const seenAtDispatch: string[][] = [];
  const editor = new Editor({
    element: document.createElement('div'),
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
  const event = { isTrusted: true, key, charCode: key.length === 1 ? key.charCodeAt(0) : key === 'Enter' ? 13 : 0, isComposing: false, ...extra };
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
