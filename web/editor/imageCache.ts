import { imageDataSchema, imageTypeSchema } from '@/contract';
import { apiPath, apiRequest } from '@/services/api';

// One map for the whole page from image id to data URL, never emptied; ids are
// the image store's, unique across documents.
export const imageCache = new Map<string, string>();
const inFlight = new Map<string, Promise<string | null>>();

// A stored picture becomes a data URL only for the picture types, so nothing
// else the store answers can reach an element's source.
export function imageDataUrl(mime: unknown, data: unknown): string | null {
  if (!imageTypeSchema.safeParse(mime).success || !imageDataSchema.safeParse(data).success) return null;
  return `data:${mime};base64,${data}`;
}

export function primeImageCache(imageId: string, dataUrl: string): void {
  imageCache.set(imageId, dataUrl);
}

function loadThrough(imageId: string, path: string): Promise<string | null> {
  const cached = imageCache.get(imageId);
  if (cached) return Promise.resolve(cached);
  const flying = inFlight.get(imageId);
  if (flying) return flying;
  const request = Promise.resolve()
    .then(() => apiRequest<{ mime?: unknown; data?: unknown }>(path))
    .then(
      (answer) => {
        const url = imageDataUrl(answer?.mime, answer?.data);
        if (url) imageCache.set(imageId, url);
        return url;
      },
      () => null,
    )
    .finally(() => inFlight.delete(imageId));
  inFlight.set(imageId, request);
  return request;
}

// A failed load caches nothing, so a later call asks again.
export function loadImageData(docId: string, imageId: string): Promise<string | null> {
  if (!imageId) return Promise.resolve(null);
  return loadThrough(imageId, apiPath`/docs/${docId}/images/${imageId}`);
}

export function loadSharedImageData(imageId: string, docId: string | null, shareToken: string | null): Promise<string | null> {
  if (!imageId) return Promise.resolve(null);
  if (shareToken) return loadThrough(imageId, apiPath`/public/shares/${shareToken}/images/${imageId}`);
  if (docId) return loadImageData(docId, imageId);
  return Promise.resolve(null);
}
