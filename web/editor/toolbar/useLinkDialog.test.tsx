// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { Editor } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { useLinkDialog } from './useLinkDialog';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

const linked: JSONContent = {
  type: 'doc',
  content: [{ type: 'paragraph', content: [{ type: 'text', text: 'see ' }, { type: 'text', text: 'the site', marks: [{ type: 'link', attrs: { href: 'https://example.com/' } }] }] }],
};

function setUp(editable = true) {
  const element = document.createElement('div');
  document.body.append(element);
  const editor = new Editor({ element, extensions: documentExtensions, content: linked, editable });
  editors.push(editor);
  const hook = renderHook(() => useLinkDialog(editor));
  return { editor, hook };
}

// The key event, which the editor's handler marks as taken.
function pressModK(editor: Editor): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'k', code: 'KeyK', ctrlKey: true, bubbles: true, cancelable: true });
  act(() => {
    editor.view.dom.dispatchEvent(event);
  });
  return event;
}

describe('Ctrl+K in the text', () => {
  it.each([
    ['the caret inside a link edits that link', 8, 8, 'https://example.com/'],
    ['the caret in plain text opens a new link', 2, 2, ''],
    ['a selection opens a new link over it', 1, 5, ''],
  ])('%s', (_name, from, to, href) => {
    const { editor, hook } = setUp();
    editor.commands.setTextSelection({ from, to });
    pressModK(editor);
    expect(hook.result.current.open).toBe(true);
    expect(hook.result.current.initialHref).toBe(href);
  });

  it('does nothing in a read-only editor, and is gone with the dialog hook', () => {
    const { editor, hook } = setUp(false);
    expect(pressModK(editor).defaultPrevented).toBe(false);
    expect(hook.result.current.open).toBe(false);
    editor.setEditable(true);
    expect(pressModK(editor).defaultPrevented).toBe(true);
    hook.unmount();
    expect(pressModK(editor).defaultPrevented).toBe(false);
  });

  it('applies the submitted address to the link it was opened for', () => {
    const { editor, hook } = setUp();
    editor.commands.setTextSelection(8);
    pressModK(editor);
    act(() => hook.result.current.submit('https://example.org/'));
    expect(editor.getJSON().content?.[0].content?.[1].marks?.[0].attrs?.href).toBe('https://example.org/');
    expect(editor.getText()).toBe('see the site');
  });
});
