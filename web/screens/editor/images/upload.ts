import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { imageSideSchema, imageTypes, imageUploadSchema, maxImageBytes, requestBody, type ImageType } from '@/contract';
import { caretPastBlock } from '@/editor/image';
import { loadImageData, primeImageCache } from '@/editor/imageCache';
import { markUpload, unmarkUpload, uploadPos } from '@/editor/imageUploads';
import { watchPositions } from '@/editor/positions';
import { ApiError, apiPath, apiRequest } from '@/services/api';
import { webLog } from '@/services/log';
import type { ToastKind } from '../messages';

export type Notify = (text: string, kind: ToastKind) => void;

export const imageAccept = imageTypes.join(',');
const chunkBytes = 32768;

export function tooLargeMessage(bytes: number): string {
  return `That image is ${(bytes / (1024 * 1024)).toFixed(1)} MB; the limit is 10 MB.`;
}

export function uploadFailureMessage(status: number): string {
  switch (status) {
    case 413:
      return 'That image is too large to send. The limit is 10 MB.';
    case 502:
      return 'The image store did not accept it. Nothing was saved.';
    case 400:
      return 'That file was not a readable image.';
    case 403:
      return 'You do not have permission to add images here.';
    default:
      return 'Could not upload that image.';
  }
}

// Standard Base64 with padding, built a chunk of bytes at a time so no call gets a huge argument list.
export function base64Of(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += chunkBytes) {
    binary += String.fromCharCode.apply(null, Array.from(bytes.subarray(i, i + chunkBytes)));
  }
  return btoa(binary);
}

// A natural size the contract does not take (1..20000 a side) is sent as unknown.
export function sendableSize(width: number, height: number): { width: number | null; height: number | null } {
  const ok = (n: number) => imageSideSchema.safeParse(n).success;
  return ok(width) && ok(height) ? { width, height } : { width: null, height: null };
}

function pictureOf(dataUrl: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = dataUrl;
  });
}

async function naturalSize(dataUrl: string) {
  const img = await pictureOf(dataUrl);
  return img ? sendableSize(img.naturalWidth, img.naturalHeight) : { width: null, height: null };
}

// The page's file input opens the system's file chooser; nothing chosen answers none.
export function chooseImageFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = imageAccept;
    input.hidden = true;
    input.setAttribute('data-image-chooser', '');
    let settled = false;
    const settle = (file: File | null) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      input.remove();
      resolve(file);
    };
    // Engines without the cancel event give the window its focus back instead.
    const onFocus = () => setTimeout(() => settle(input.files?.[0] ?? null), 1000);
    input.addEventListener('change', () => settle(input.files?.[0] ?? null));
    input.addEventListener('cancel', () => settle(null));
    document.body.append(input);
    setTimeout(() => window.addEventListener('focus', onFocus), 0);
    input.click();
  });
}

export interface ImageActionOptions {
  editor: Editor | null;
  docId: string;
  replace: boolean;
  notify: Notify;
  choose?: () => Promise<File | null>;
}

function selectedImage(editor: Editor): { pos: number; imageId: unknown } | null {
  const sel = editor.state.selection;
  if (!(sel instanceof NodeSelection) || sel.node.type.name !== 'image') return null;
  return { pos: sel.from, imageId: sel.node.attrs.imageId };
}

export async function chooseAndUploadImage({ editor, docId, replace, notify, choose = chooseImageFile }: ImageActionOptions): Promise<void> {
  if (!editor || editor.isDestroyed) return;
  // Replace acts on the image selected now, wherever the selection goes meanwhile.
  const target = replace ? selectedImage(editor) : null;
  if (replace && !target) return;
  const busy = target ? (editor.view.nodeDOM(target.pos) as HTMLElement | null) : null;
  busy?.setAttribute?.('data-busy', 'true');
  const watch = target ? watchPositions(editor) : null;
  let upload: number | null = null;
  try {
    const file = await choose();
    if (!file) return;
    if (file.size > maxImageBytes) {
      notify(tooLargeMessage(file.size), 'warn');
      return;
    }
    // where the new picture goes is marked while it uploads; the writer types on meanwhile
    const before = { doc: editor.state.doc, selection: editor.state.selection };
    upload = target || editor.isDestroyed ? null : markUpload(editor, before.selection.from);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const dataUrl = `data:${file.type};base64,${base64Of(bytes)}`;
      const size = await naturalSize(dataUrl);
      const answer = await apiRequest<{ imageId?: unknown }>(apiPath`/docs/${docId}/images`, {
        method: 'POST',
        // a type the store does not take goes as it is, and the store's refusal shows
        body: requestBody(imageUploadSchema, {
          mime: file.type as ImageType,
          data: dataUrl.slice(dataUrl.indexOf(',') + 1),
          width: size.width,
          height: size.height,
        }),
      });
      const imageId = answer?.imageId;
      if (typeof imageId !== 'string' || !imageId || imageId.length > 200) throw new Error('the answer named no image');
      primeImageCache(imageId, dataUrl);
      if (editor.isDestroyed) throw new Error('the editor closed during the upload');
      if (!target) {
        const at = upload === null ? null : uploadPos(editor.state, upload);
        if (upload !== null) unmarkUpload(editor, upload);
        const untouched = editor.state.doc === before.doc && editor.state.selection.eq(before.selection);
        if (untouched || at === null) {
          editor.chain().focus().setMeta('provenanceSource', 'toolbar').insertImage({ imageId, alt: file.name }).run();
        } else {
          // the writer went on meanwhile: the picture takes its marked place and the caret stays with them
          editor
            .chain()
            .setMeta('provenanceSource', 'toolbar')
            .insertContentAt(at, { type: 'image', attrs: { imageId, alt: file.name } }, { updateSelection: false })
            .run();
        }
        return;
      }
      const pos = watch!.map(target.pos);
      const node = pos === null ? null : editor.state.doc.nodeAt(pos);
      if (pos === null || !node || node.type.name !== 'image' || node.attrs.imageId !== target.imageId) {
        notify('The image was removed while the new one was uploading, so nothing was replaced.', 'warn');
        return;
      }
      editor
        .chain()
        .focus()
        .setMeta('provenanceSource', 'toolbar')
        .command(({ tr }) => {
          tr.setNodeMarkup(pos, undefined, { ...node.attrs, imageId, alt: file.name });
          // the new picture is not left selected for the next key to replace
          caretPastBlock(tr.setSelection(NodeSelection.create(tr.doc, pos)));
          return true;
        })
        .run();
    } catch (e) {
      const status = e instanceof ApiError ? e.status : 0;
      notify(uploadFailureMessage(status), 'warn');
      webLog(`image upload failed: ${status || 'no status'} ${e instanceof Error ? e.message : String(e)}`);
    }
  } finally {
    if (upload !== null) unmarkUpload(editor, upload);
    watch?.stop();
    busy?.removeAttribute?.('data-busy');
  }
}

// The system clipboard takes PNG, so the picture is drawn through a canvas whatever its type.
async function pngOf(dataUrl: string): Promise<Blob> {
  const img = await pictureOf(dataUrl);
  if (!img || !img.naturalWidth || !img.naturalHeight) throw new Error('the picture did not load');
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no canvas');
  context.drawImage(img, 0, 0);
  return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no PNG'))), 'image/png'));
}

// Called from the click itself: the web view takes a clipboard write only
// within the user's click, so the item goes at once, its PNG still to come.
export async function copyImageToClipboard(docId: string, imageId: string, notify: Notify): Promise<void> {
  try {
    const png = loadImageData(docId, imageId).then((dataUrl) => {
      if (!dataUrl) throw new Error('the picture could not be loaded');
      return pngOf(dataUrl);
    });
    // the write's failure is the one reported; this keeps the same one from going unhandled
    png.catch(() => {});
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': png })]);
    notify('Image copied.', 'info');
  } catch {
    notify('Could not copy that image.', 'warn');
  }
}
