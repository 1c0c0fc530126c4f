import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
import { collab } from './collab';
import { metaFromWindow } from '@/session/envelope';
import { InternalMoveClipboard, noPaste } from './noPaste';
import type { IntegrityFlag } from './noPaste';
import { provenance, trackerOf } from './provenance';

const editors: Editor[] = [];
let flags: IntegrityFlag[] = [];
beforeEach(() => {
  flags = [];
  InternalMoveClipboard.clear();
});
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

function makeEditor(docId: string, text = 'one two three') {
  const editor = new Editor({
    element: document.createElement('div'),
    extensions: [...documentExtensions, collab.configure({ version: 0, clientID: '7' }), noPaste.configure({ docId, onBlocked: (f) => flags.push(f) }), provenance],
    content: {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text, marks: [{ type: 'comment', attrs: { threadId: 't1' } }] }] }],
    },
  });
  editors.push(editor);
  return editor;
}

function clipboardEvent(type: string, files = 0) {
  const store: Record<string, string> = {};
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'clipboardData', {
    value: { files: { length: files }, setData: (k: string, v: string) => (store[k] = v), getData: (k: string) => store[k] ?? '' },
  });
  return { event, store };
}

function fire(editor: Editor, event: Event) {
  editor.view.dom.dispatchEvent(event);
  return event;
}

describe('refusing outside text', () => {
  it('refuses a paste from outside and flags it', () => {
    const editor = makeEditor('d1');
    const { event } = clipboardEvent('paste', 1);
    fire(editor, event);
    expect(event.defaultPrevented).toBe(true);
    expect(editor.getText()).toBe('one two three');
    expect(flags).toEqual([expect.objectContaining({ type: 'paste_blocked', severity: 'low', meta: { hasFiles: true } })]);
  });

  it('refuses drops and middle clicks, and takes drag-over from the editor', () => {
    const editor = makeEditor('d1');
    expect(fire(editor, new Event('dragover', { bubbles: true, cancelable: true })).defaultPrevented).toBe(true);
    expect(fire(editor, new Event('drop', { bubbles: true, cancelable: true })).defaultPrevented).toBe(true);
    fire(editor, new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 1 }));
    fire(editor, new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 2 }));
    expect(flags.map((f) => [f.type, f.meta])).toEqual([
      ['drop_blocked', undefined],
      ['paste_blocked', { vector: 'primary_selection' }],
    ]);
  });

  it('lets paste-like input through only for a capture of this document', () => {
    const a = makeEditor('d1');
    const b = makeEditor('d2');
    const before = () => new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType: 'insertFromPaste' });
    expect(fire(a, before()).defaultPrevented).toBe(true);
    b.commands.setTextSelection({ from: 1, to: 4 });
    fire(b, clipboardEvent('copy').event);
    // a capture waits, but it is another document's
    expect(fire(a, before()).defaultPrevented).toBe(true);
    expect(fire(b, before()).defaultPrevented).toBe(false);
    expect(flags.map((f) => [f.type, f.severity, f.meta])).toEqual([
      ['paste_blocked', 'medium', { inputType: 'insertFromPaste' }],
      ['paste_blocked', 'medium', { inputType: 'insertFromPaste' }],
    ]);
  });
});

describe('moving own text', () => {
  it('cut and paste moves the text without comment marks, as an internal move', () => {
    const editor = makeEditor('d1');
    editor.commands.setTextSelection({ from: 5, to: 9 });
    const cut = clipboardEvent('cut');
    fire(editor, cut.event);
    expect(cut.store['text/plain']).toBe('two ');
    expect(cut.store['text/html']).not.toContain('data-thread-id');
    expect(editor.getText()).toBe('one three');
    trackerOf(editor)!.reset();
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    fire(editor, clipboardEvent('paste').event);
    fire(editor, clipboardEvent('paste').event);
    expect(editor.getText()).toBe('one threetwo two ');
    const pasted = editor.state.doc.firstChild!.lastChild!;
    expect(pasted.marks).toEqual([]);
    const { meta, move } = metaFromWindow(trackerOf(editor)?.window ?? null, 8, () => 1);
    expect(meta.src).toBe('internal_move');
    expect(move).toEqual({ from: 5, to: 9, atVersion: 0, text: 'two ' });
    expect(flags).toEqual([]);
  });

  it('a picture moved in with its text is not left selected for the next key to replace', () => {
    const editor = makeEditor('d1');
    editor.commands.setContent({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'caption line' }] },
        { type: 'image', attrs: { imageId: 'pic' } },
        { type: 'paragraph', content: [{ type: 'text', text: 'end' }] },
      ],
    });
    // the line and the picture after it, cut
    const pictureEnd = editor.state.doc.child(0).nodeSize + editor.state.doc.child(1).nodeSize;
    editor.commands.setTextSelection({ from: 1, to: pictureEnd });
    fire(editor, clipboardEvent('cut').event);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    fire(editor, clipboardEvent('paste').event);
    editor.view.dispatch(editor.state.tr.insertText('Next'));
    const blocks = editor.getJSON().content!.map((b: any) => (b.type === 'image' ? `[${b.attrs.imageId}]` : (b.content ?? []).map((t: any) => t.text).join('')));
    expect(blocks).toContain('[pic]');
    expect(blocks.at(-1)).toBe('Next');
    expect(flags).toEqual([]);
  });

  it('refuses text copied in another document', () => {
    const a = makeEditor('d1');
    const b = makeEditor('d2', 'other');
    a.commands.setTextSelection({ from: 1, to: 4 });
    fire(a, clipboardEvent('copy').event);
    fire(b, clipboardEvent('paste').event);
    expect(b.getText()).toBe('other');
    expect(flags.map((f) => f.type)).toEqual(['paste_blocked']);
  });

  it('an empty selection copies nothing and leaves the browser alone', () => {
    const a = makeEditor('d1');
    const copy = clipboardEvent('copy');
    expect(fire(a, copy.event).defaultPrevented).toBe(false);
    expect(InternalMoveClipboard.take('d1')).toBeNull();
  });
});

describe('moves across a rebuilt editor', () => {
  it('pastes a capture from the replaced editor of the same document', () => {
    const a = makeEditor('d1', 'alpha beta');
    a.commands.setTextSelection({ from: 1, to: 6 });
    fire(a, clipboardEvent('copy').event);
    a.destroy();
    const b = makeEditor('d1', 'alpha beta');
    b.commands.setTextSelection(b.state.doc.content.size - 1);
    fire(b, clipboardEvent('paste').event);
    expect(b.getText()).toBe('alpha betaalpha');
  });
});

describe('a read-only editor', () => {
  it.each(['paste', 'cut', 'beforeinput'])('%s changes nothing', (type) => {
    const editor = makeEditor('d1');
    editor.commands.setTextSelection({ from: 1, to: 4 });
    // the writer's own text waits on the clipboard, which an editable editor would take in
    captureWithin(editor);
    editor.setEditable(false);
    const event = type === 'beforeinput'
      ? new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType: 'insertFromPaste' })
      : clipboardEvent(type).event;
    fire(editor, event);
    expect(editor.getText()).toBe('one two three');
    expect(event.defaultPrevented || type === 'beforeinput').toBe(true);
  });
});

function captureWithin(editor: Editor) {
  fire(editor, clipboardEvent('copy').event);
}
