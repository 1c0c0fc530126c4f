// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { ApiError } from '@/services/api';

// uploads are POSTs; the figures' own picture requests fail quietly
const apiRequest = vi.fn();
const request = (path: string, options?: { method?: string }) =>
  options?.method === 'POST' ? apiRequest(path, options) : Promise.reject(new Error('no picture here'));
const webLog = vi.fn();
vi.mock('@/services/api', async (real) => ({ ...(await real<typeof import('@/services/api')>()), apiRequest: (path: string, options?: { method?: string }) => request(path, options) }));
vi.mock('@/services/log', () => ({ webLog: (line: string) => webLog(line) }));

const { documentExtensions } = await import('@/editor/extensions');
const { figureImage } = await import('@/editor/figureView');
const { mirelImageUploads } = await import('@/editor/imageUploads');
const { base64Of, chooseAndUploadImage, sendableSize, tooLargeMessage, uploadFailureMessage } = await import('./upload');

// jsdom loads no pictures: every one fails, so the natural size is unknown.
class FailingImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  set src(_: string) {
    setTimeout(() => this.onerror?.(), 0);
  }
}

const editors: Editor[] = [];
let transactions: Array<{ meta: unknown; steps: number }> = [];
beforeEach(() => {
  vi.stubGlobal('Image', FailingImage);
  apiRequest.mockReset();
  webLog.mockReset();
  transactions = [];
});
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  vi.unstubAllGlobals();
});

function makeEditor(content = '<p>before</p><img data-image-id="old" alt="old.png" data-caption="A caption" data-align="right" width="300"><p>after</p>') {
  const e = new Editor({
    element: document.createElement('div'),
    extensions: [...documentExtensions.map((x) => (x.name === 'image' ? figureImage('doc-1') : x)), mirelImageUploads],
    content,
  });
  e.on('transaction', ({ transaction }) => transactions.push({ meta: transaction.getMeta('provenanceSource'), steps: transaction.steps.length }));
  editors.push(e);
  return e;
}
const imagePos = 8;
// jsdom's File cannot read itself back
const file = (bytes: number, name = 'new.png', type = 'image/png') =>
  ({ name, type, size: bytes, arrayBuffer: async () => new Uint8Array(bytes).buffer }) as unknown as File;
const notices = () => {
  const list: Array<[string, string]> = [];
  return { list, notify: (text: string, kind: string) => list.push([text, kind]) };
};

describe('the upload rules', () => {
  it('refuses one byte over 10 MiB with the size to one decimal', () => {
    expect(tooLargeMessage(10 * 1024 * 1024 + 1)).toBe('That image is 10.0 MB; the limit is 10 MB.');
    expect(tooLargeMessage(15.26 * 1024 * 1024)).toBe('That image is 15.3 MB; the limit is 10 MB.');
  });

  it.each([
    [413, 'That image is too large to send. The limit is 10 MB.'],
    [502, 'The image store did not accept it. Nothing was saved.'],
    [400, 'That file was not a readable image.'],
    [403, 'You do not have permission to add images here.'],
    [500, 'Could not upload that image.'],
    [0, 'Could not upload that image.'],
  ])('status %s', (status, text) => expect(uploadFailureMessage(status)).toBe(text));

  it('encodes standard Base64 with padding across chunk boundaries', () => {
    for (const n of [0, 1, 2, 32767, 32768, 32769, 100000]) {
      const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 31) & 255);
      expect(base64Of(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    }
  });

  it.each([
    [640, 480, { width: 640, height: 480 }],
    [20000, 1, { width: 20000, height: 1 }],
    [20001, 300, { width: null, height: null }],
    [0, 0, { width: null, height: null }],
  ])('natural size %s × %s', (w, h, want) => expect(sendableSize(w, h)).toEqual(want));
});

// the blocks of the document: a picture by its id, text as it reads
const blocks = (e: Editor) => e.getJSON().content!.map((b: any) => (b.type === 'image' ? `[${b.attrs.imageId}]` : (b.content ?? []).map((t: any) => t.text).join('')));
const key = (e: Editor, text: string) => e.view.dispatch(e.state.tr.insertText(text));

describe('the picture and the keys after it', () => {
  it.each([
    ['inserted at the end of the only line', '<p>A line before the picture.</p>', 28, false, ['A line before the picture.', '[fresh]', 'Next']],
    ['inserted inside a line', '<p>before after</p>', 8, false, ['before ', '[fresh]', 'Nextafter']],
    ['inserted before another picture', '<p>x</p><img data-image-id="old">', 2, false, ['x', '[fresh]', 'Next', '[old]']],
    ['replaced, with nothing after it', '<p>x</p><img data-image-id="old">', 3, true, ['x', '[fresh]', 'Next']],
    ['replaced, with a line after it', '<p>x</p><img data-image-id="old"><p>after</p>', 3, true, ['x', '[fresh]', 'Nextafter']],
  ])('a picture %s survives the next keys, which go after it', async (_name, content, at, replace, expected) => {
    const editor = makeEditor(content);
    if (replace) editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, at)));
    else editor.commands.setTextSelection(at);
    apiRequest.mockResolvedValue({ imageId: 'fresh' });
    await chooseAndUploadImage({ editor, docId: 'doc-1', replace, notify: () => {}, choose: async () => file(3) });
    key(editor, 'Next');
    expect(blocks(editor)).toEqual(expected);
  });

  it('shows the upload under way where the picture goes, and the writer types on meanwhile', async () => {
    const editor = makeEditor('<p>Start</p>');
    editor.commands.setTextSelection(6);
    let answer!: (v: unknown) => void;
    apiRequest.mockReturnValue(new Promise((r) => (answer = r)));
    const done = chooseAndUploadImage({ editor, docId: 'doc-1', replace: false, notify: () => {}, choose: async () => file(3) });
    await vi.waitFor(() => expect(apiRequest).toHaveBeenCalled());
    expect(editor.view.dom.querySelector('.np-image-uploading')?.textContent).toBe('Uploading picture…');
    key(editor, ' and on');
    answer({ imageId: 'fresh' });
    await done;
    expect(editor.view.dom.querySelector('.np-image-uploading')).toBeNull();
    expect(blocks(editor)).toEqual(['Start', '[fresh]', ' and on']);
    // the caret stayed with the writer
    key(editor, '!');
    expect(blocks(editor)).toEqual(['Start', '[fresh]', ' and on!']);
  });

  it('takes the mark away when the upload fails', async () => {
    const editor = makeEditor('<p>Start</p>');
    apiRequest.mockRejectedValue(new ApiError(502, {}));
    await chooseAndUploadImage({ editor, docId: 'doc-1', replace: false, notify: () => {}, choose: async () => file(3) });
    expect(editor.view.dom.querySelector('.np-image-uploading')).toBeNull();
    expect(blocks(editor)).toEqual(['Start']);
  });
});

describe('choosing and uploading', () => {
  it('inserts a new picture at the selection as a toolbar edit, its size unknown when unreadable', async () => {
    const editor = makeEditor();
    editor.commands.setTextSelection(3);
    apiRequest.mockResolvedValue({ imageId: 'fresh' });
    const n = notices();
    await chooseAndUploadImage({ editor, docId: 'doc-1', replace: false, notify: n.notify, choose: async () => file(3) });
    expect(apiRequest).toHaveBeenCalledWith('/docs/doc-1/images', { method: 'POST', body: { mime: 'image/png', data: 'AAAA', width: null, height: null } });
    const ids: unknown[] = [];
    editor.state.doc.descendants((node) => void (node.type.name === 'image' && ids.push([node.attrs.imageId, node.attrs.alt])));
    expect(ids).toEqual([['fresh', 'new.png'], ['old', 'old.png']]);
    expect(transactions.filter((t) => t.steps).every((t) => t.meta === 'toolbar')).toBe(true);
    expect(n.list).toEqual([]);
  });

  it('replaces the image selected when Replace was pressed, though the text moved meanwhile, and keeps its layout', async () => {
    const editor = makeEditor();
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, imagePos)));
    const figure = editor.view.nodeDOM(imagePos) as HTMLElement;
    let answer!: (v: unknown) => void;
    apiRequest.mockReturnValue(new Promise((r) => (answer = r)));
    const done = chooseAndUploadImage({ editor, docId: 'doc-1', replace: true, notify: () => {}, choose: async () => file(6, 'river.png') });
    await vi.waitFor(() => expect(apiRequest).toHaveBeenCalled());
    expect(figure.getAttribute('data-busy')).toBe('true');
    editor.chain().setTextSelection(1).insertContent('much earlier ').run();
    answer({ imageId: 'river' });
    await done;
    const node = editor.state.doc.nodeAt(imagePos + 'much earlier '.length)!;
    expect(node.attrs).toMatchObject({ imageId: 'river', alt: 'river.png', caption: 'A caption', align: 'right', width: 300 });
    expect(figure.hasAttribute('data-busy')).toBe(false);
  });

  it('tells the writer when the image to replace was deleted during the upload', async () => {
    const editor = makeEditor();
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, imagePos)));
    let answer!: (v: unknown) => void;
    apiRequest.mockReturnValue(new Promise((r) => (answer = r)));
    const n = notices();
    const done = chooseAndUploadImage({ editor, docId: 'doc-1', replace: true, notify: n.notify, choose: async () => file(3) });
    await vi.waitFor(() => expect(apiRequest).toHaveBeenCalled());
    editor.commands.deleteSelection();
    answer({ imageId: 'late' });
    await done;
    expect(JSON.stringify(editor.getJSON())).not.toContain('late');
    expect(n.list).toEqual([['The image was removed while the new one was uploading, so nothing was replaced.', 'warn']]);
  });

  it('leaves everything as it was when nothing is chosen or the file is too large', async () => {
    const editor = makeEditor();
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, imagePos)));
    const before = editor.getJSON();
    const n = notices();
    await chooseAndUploadImage({ editor, docId: 'doc-1', replace: true, notify: n.notify, choose: async () => null });
    const big = { size: 10 * 1024 * 1024 + 1, type: 'image/png', name: 'big.png', arrayBuffer: () => Promise.reject(new Error('read')) } as unknown as File;
    await chooseAndUploadImage({ editor, docId: 'doc-1', replace: false, notify: n.notify, choose: async () => big });
    expect(editor.getJSON()).toEqual(before);
    expect(editor.view.dom.querySelector('[data-busy]')).toBeNull();
    expect(apiRequest).not.toHaveBeenCalled();
    expect(n.list).toEqual([['That image is 10.0 MB; the limit is 10 MB.', 'warn']]);
  });

  it.each([
    [new ApiError(413, { error: 'refused' }), 'That image is too large to send. The limit is 10 MB.', 'image upload failed: 413 API 413'],
    [new ApiError(502, { error: 'refused' }), 'The image store did not accept it. Nothing was saved.', 'image upload failed: 502 API 502'],
    [new ApiError(400, { error: 'refused' }), 'That file was not a readable image.', 'image upload failed: 400 API 400'],
    [new ApiError(403, { error: 'forbidden' }), 'You do not have permission to add images here.', 'image upload failed: 403 API 403'],
    [new ApiError(500, { error: 'refused' }), 'Could not upload that image.', 'image upload failed: 500 API 500'],
    [new TypeError('Failed to fetch'), 'Could not upload that image.', 'image upload failed: no status Failed to fetch'],
  ])('a failed upload shows and logs its status, and leaves no picture: %s', async (failure, text, line) => {
    const editor = makeEditor();
    apiRequest.mockRejectedValue(failure);
    const n = notices();
    await chooseAndUploadImage({ editor, docId: 'doc-1', replace: false, notify: n.notify, choose: async () => file(3) });
    expect(n.list).toEqual([[text, 'warn']]);
    expect(webLog).toHaveBeenCalledWith(line);
    expect(blocks(editor)).toEqual(['before', '[old]', 'after']);
  });
});
