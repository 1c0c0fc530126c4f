// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import History from '@tiptap/extension-history';
import { getVersion } from '@tiptap/pm/collab';
import { documentExtensions } from '@/editor/extensions';
import { collab } from '@/editor/collab';
import { provenance, trackerOf } from '@/editor/provenance';
import { confirmedDocOf, unconfirmedSteps } from './carryOver';
import { takeDocument } from './takeDocument';

const editors: Editor[] = [];
afterEach(() => {
  editors.splice(0).forEach((e) => {
    e.view.dom.parentElement?.remove();
    e.destroy();
  });
});

function makeEditor(text: string) {
  const host = document.createElement('div');
  document.body.append(host);
  const editor = new Editor({
    element: host,
    extensions: [...documentExtensions, History, collab.configure({ version: 4, clientID: 'c1' }), provenance],
    content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] },
  });
  editors.push(editor);
  return editor;
}

describe('a new document taken in place', () => {
  it('keeps the editor, its element and the focus; the caret stays in the text it stood in', () => {
    const editor = makeEditor('Then th');
    const dom = editor.view.dom;
    editor.commands.setTextSelection(8);
    editor.view.focus();
    expect(document.activeElement).toBe(dom);
    // typed, not confirmed: the server refused it
    editor.commands.insertContent('is one');
    expect(unconfirmedSteps(editor.state).length).toBeGreaterThan(0);
    const confirmed = confirmedDocOf(editor.state)!.toJSON();
    expect(takeDocument(editor, confirmed, 4, 'c1')).toBe(true);
    expect(editor.view.dom).toBe(dom);
    expect(document.activeElement).toBe(dom);
    expect(editor.getText()).toBe('Then th');
    // the caret falls where the text it stood after began
    expect(editor.state.selection.from).toBe(8);
    expect(getVersion(editor.state)).toBe(4);
    expect(unconfirmedSteps(editor.state)).toEqual([]);
    // a new document starts a new undo history
    expect(editor.can().undo()).toBe(false);
    expect(trackerOf(editor)!.stretches()).toEqual([]);
  });

  it('starts the collaboration at the new version, with the caret kept inside a different document', () => {
    const editor = makeEditor('short');
    editor.commands.setTextSelection(4);
    const doc = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a longer text' }] }] };
    expect(takeDocument(editor, doc, 9, 'c1')).toBe(true);
    expect(getVersion(editor.state)).toBe(9);
    expect(editor.state.selection.from).toBe(4);
    editor.commands.insertContent('x');
    expect(unconfirmedSteps(editor.state)).toHaveLength(1);
  });

  it('answers false for a document the schema cannot read, and leaves the editor as it was', () => {
    const editor = makeEditor('kept');
    expect(takeDocument(editor, { type: 'doc', content: [{ type: 'nothing' }] }, 1, 'c1')).toBe(false);
    expect(editor.getText()).toBe('kept');
    expect(getVersion(editor.state)).toBe(4);
  });
});
