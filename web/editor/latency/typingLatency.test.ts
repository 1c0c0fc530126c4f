import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { documentExtensions } from '../extensions';
import { scrollAtFrameKey, typeAtCaretKey, typedText, typingLatency } from './typingLatency';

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

  it('brings the caret into view once before the next frame for the keys of that frame, and at once outside a key', async () => {
    const { editor } = editorWith('<p>ab</p>');
    document.body.append(editor.view.dom);
    editor.view.focus();
    editor.commands.setTextSelection(3);
    const view = editor.view;
    // a handler after ours is asked to scroll only when ours lets the view scroll
    let scrolls = 0;
    editor.registerPlugin(new Plugin({ props: { handleScrollToSelection: () => (scrolls++, true) } }));
    const key = (k: string) => {
      view.someProp('handleDOMEvents', (h) => h.keypress?.(view, new KeyboardEvent('keypress')));
      press(editor, k);
    };
    key('x');
    key('y');
    expect(scrolls).toBe(0);
    await new Promise((r) => requestAnimationFrame(r));
    expect(editor.getText()).toBe('abxy');
    expect(scrolls).toBe(1);
    // outside a key's handling the view scrolls as it always does
    view.dispatch(view.state.tr.scrollIntoView());
    expect(scrolls).toBe(2);
    view.dom.remove();
  });

  it('leaves every key to the browser once its plug-in is taken out, and scrolls at once once the scroll\'s is', () => {
    const { editor, inputs } = editorWith('<p>ab</p>');
    editor.unregisterPlugin(typeAtCaretKey);
    editor.commands.setTextSelection(2);
    expect(press(editor, 'x')).toBe(false);
    expect(editor.getText()).toBe('ab');
    expect(inputs).toEqual([]);
    editor.unregisterPlugin(scrollAtFrameKey);
    const view = editor.view;
    view.someProp('handleDOMEvents', (h) => h.keypress?.(view, new KeyboardEvent('keypress')));
    expect(view.someProp('handleScrollToSelection', (f) => f(view)) ?? false).toBe(false);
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
