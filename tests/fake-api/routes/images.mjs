// The image store: uploads into a document and its pictures (a shared
// document's pictures are answered with the share's other endpoints).
import { ApiFail, hasPermission } from '../store.mjs';
import { imageUploadSchema } from '../client.mjs';
import { readBody } from '../bodies.mjs';

// The first bytes each type starts with; anything else is not a readable picture.
const MAGIC = {
  'image/png': (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  'image/jpeg': (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/gif': (b) => b.subarray(0, 4).toString('latin1') === 'GIF8',
  'image/webp': (b) => b.subarray(0, 4).toString('latin1') === 'RIFF' && b.subarray(8, 12).toString('latin1') === 'WEBP',
};

const sides = 'width and height are whole numbers from 1 to 20000, or null.';
// Data past the limit is refused as too large whatever else is wrong with the body.
const uploadRefusals = [
  { at: 'data', when: (issue) => issue.code === 'too_big', status: 413, code: 'too_large', message: 'The image is larger than 10 MB.' },
  { at: 'mime', message: 'Not an image type.' },
  { at: 'data', message: 'The image data is not Base64.' },
  { at: 'width', message: sides },
  { at: 'height', message: sides },
];

function picture(store, docId, imageId) {
  const img = store.images.find((i) => i.id === imageId && i.docId === docId);
  if (!img) throw new ApiFail(404, 'not_found', 'No such image.');
  return { mime: img.mime, data: img.data };
}

export default [
  [
    'POST',
    '/docs/:id/images',
    ({ store, user, params, body }) => {
      const { doc: d, role } = store.requireDocument(params.id, user);
      if (d.writerId !== user.id && !hasPermission(role, 'document.editAny')) throw new ApiFail(403, 'forbidden', 'Your role does not allow that.');
      const upload = readBody(imageUploadSchema, body, uploadRefusals);
      if (!MAGIC[upload.mime](Buffer.from(upload.data, 'base64'))) throw new ApiFail(400, 'unreadable_image', 'That is not a readable picture.');
      const image = { id: store.newId('image'), docId: d.id, mime: upload.mime, data: upload.data, width: upload.width ?? null, height: upload.height ?? null };
      store.images.push(image);
      return { imageId: image.id };
    },
  ],
  [
    'GET',
    '/docs/:id/images/:imageId',
    ({ store, user, params }) => picture(store, store.requireDocument(params.id, user).doc.id, params.imageId),
  ],
];
