import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { documentExtensions } from './extensions';
import { directTyping, holdDrawing, typedText } from './typing';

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
    extensions: [...documentExtensions, directTyping.configure({ onInput: (_e, type) => inputs.push(type) })],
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
    const view = editor.view as any;
    const deferred = () => view.someProp('handleScrollToSelection', (f: any) => f(view)) ?? false;
    const key = (k: string) => {
      view.someProp('handleDOMEvents', (h: any) => h.keypress?.(view, {}));
      press(editor, k);
    };
    // scrolls as the view does: unless a handler takes the scroll
    let scrolls = 0;
    view.scrollToSelection = () => {
      if (!deferred()) scrolls++;
    };
    key('x');
    key('y');
    expect(scrolls).toBe(0);
    await new Promise((r) => requestAnimationFrame(r));
    expect(editor.getText()).toBe('abxy');
    expect(scrolls).toBe(1);
    // outside a key's handling the view scrolls as it always does
    expect(deferred()).toBe(false);
    editor.view.dom.remove();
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

describe('a typed change sent before it is drawn', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  // as the session does: each change's sending holds its drawing until the envelope has gone
  function sending(content = '<p>ab</p>') {
    const { editor } = editorWith(content);
    editor.commands.setTextSelection(2);
    const releases: Array<(taken?: boolean) => void> = [];
    const heard: string[] = [];
    editor.on('beforeTransaction', ({ transaction }) => {
      if (transaction.docChanged) releases.push(holdDrawing(editor.view));
    });
    editor.on('update', () => heard.push(editor.view.dom.textContent ?? ''));
    const shown = () => editor.view.dom.textContent;
    return { editor, releases, heard, shown };
  }

  it('is drawn a moment after its envelope has gone, and its listeners hear of it then, once', () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const { editor, releases, heard, shown } = sending();
    press(editor, 'x');
    expect(shown()).toBe('ab');
    expect(heard).toEqual([]);
    releases[0]();
    // the engine's own thread takes the envelope to the shell before the change is laid out
    expect(shown()).toBe('ab');
    vi.advanceTimersByTime(1);
    expect(shown()).toBe('axb');
    expect(heard).toEqual(['axb']);
    releases[0]();
    vi.advanceTimersByTime(1);
    expect(heard).toEqual(['axb']);
    expect(editor.state.selection.from).toBe(3);
  });

  it('is drawn at once when the shell has taken its envelope, and its listeners hear of it then, once', () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const { editor, releases, heard, shown } = sending();
    press(editor, 'x');
    expect(shown()).toBe('ab');
    releases[0](true);
    expect(shown()).toBe('axb');
    expect(heard).toEqual(['axb']);
    releases[0](true);
    vi.advanceTimersByTime(1);
    expect(heard).toEqual(['axb']);
  });

  it('is drawn first by anything that reads the editor\'s state, so nothing sees the state ahead of the page', () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const { editor, releases, heard, shown } = sending();
    press(editor, 'x');
    expect(editor.state.doc.textContent).toBe('axb');
    expect(shown()).toBe('axb');
    // a second key reads the state the first left, and lands after it
    press(editor, 'y');
    expect(shown()).toBe('axb');
    releases[0]();
    expect(shown()).toBe('axb');
    releases[1]();
    vi.advanceTimersByTime(1);
    expect(shown()).toBe('axyb');
    expect(heard).toEqual(['axb', 'axyb']);
  });

  it('is not drawn by finding the handlers of an event whose handler does not read the state, such as a key\'s release', () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const { editor, releases, shown } = sending();
    let found = 0;
    editor.registerPlugin(new Plugin({ props: { handleDOMEvents: { keyup: () => (found++, false) } } }));
    press(editor, 'x');
    const view = editor.view;
    const keyup = { type: 'keyup', key: 'x', code: 'KeyX' } as unknown as Event;
    view.someProp('handleDOMEvents', (h: any) => h.keyup?.(view, keyup));
    expect(found).toBe(1);
    expect(shown()).toBe('ab');
    // a handler that reads the state draws what waits, and sees it drawn
    let seen = '';
    view.someProp('handleDOMEvents', (h: any) => h.keyup && ((seen = `${view.state.doc.textContent}/${shown()}`), false));
    expect(seen).toBe('axb/axb');
    releases[0](true);
    expect(shown()).toBe('axb');
  });

  it('is drawn by a frame when its sending takes longer, but not by one that comes just after the key, and at once when nothing is sent', () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'performance'] });
    const { editor, shown } = sending();
    // frames come every 16 ms: the next one 4 ms after the key
    vi.advanceTimersByTime(12);
    press(editor, 'x');
    vi.advanceTimersByTime(5);
    expect(shown()).toBe('ab');
    vi.advanceTimersByTime(16);
    expect(shown()).toBe('axb');
    vi.useRealTimers();

    const plain = editorWith('<p>ab</p>');
    plain.editor.commands.setTextSelection(2);
    press(plain.editor, 'x');
    expect(plain.editor.view.dom.textContent).toBe('axb');
  });

  it('keeps what was typed in the state of an editor destroyed before it was drawn', () => {
    const { editor } = sending();
    press(editor, 'x');
    editor.destroy();
    expect(editor.view.state.doc.textContent).toBe('axb');
  });
});

