// The image store: uploads into a document and its pictures (a shared
// document's pictures are answered with the share's other endpoints).
import { ApiFail, hasPermission } from '../store.mjs';
import { imageUploadSchema, maxImageBase64Length } from '../client.mjs';
import { readField } from '../bodies.mjs';

// The first bytes each type starts with; anything else is not a readable picture.
const MAGIC = {
  'image/png': (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  'image/jpeg': (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/gif': (b) => b.subarray(0, 4).toString('latin1') === 'GIF8',
  'image/webp': (b) => b.subarray(0, 4).toString('latin1') === 'RIFF' && b.subarray(8, 12).toString('latin1') === 'WEBP',
};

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
      if (typeof body.data === 'string' && body.data.length > maxImageBase64Length) throw new ApiFail(413, 'too_large', 'The image is larger than 10 MB.');
      const { shape } = imageUploadSchema;
      readField(shape.mime, body.mime, 'Not an image type.');
      readField(shape.data, body.data, 'The image data is not Base64.');
      const sides = 'width and height are whole numbers from 1 to 20000, or null.';
      readField(shape.width, body.width, sides);
      readField(shape.height, body.height, sides);
      if (!MAGIC[body.mime](Buffer.from(body.data, 'base64'))) throw new ApiFail(400, 'unreadable_image', 'That is not a readable picture.');
      const image = { id: store.newId('image'), docId: d.id, mime: body.mime, data: body.data, width: body.width ?? null, height: body.height ?? null };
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
