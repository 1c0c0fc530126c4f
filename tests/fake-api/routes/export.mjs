// Word exports of a document, for its readers and through a public share.
import { ApiFail } from '../store.mjs';
import { docx } from '../docx.mjs';
import { activeShare } from './share.mjs';

export const DOCX_MIME = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

export function exportOf(store, d) {
  const safe = d.title.replace(/[^A-Za-z0-9 _-]+/g, '').trim() || 'document';
  const images = store.images.filter((i) => i.docId === d.id);
  return { filename: `${safe}.docx`, mime: DOCX_MIME, data: docx(d.title, store.docJson(d), images).toString('base64') };
}

export default [
  ['GET', '/documents/:id/export/docx', ({ store, user, params }) => exportOf(store, store.requireDocument(params.id, user).doc)],
  [
    'GET',
    '/public/shares/:token/export/docx',
    ({ store, params }) => {
      const { s, d } = activeShare(store, params.token);
      if (!s.allowExport) throw new ApiFail(403, 'forbidden', 'Downloads are off for this link.');
      return exportOf(store, d);
    },
    { auth: false },
  ],
];
