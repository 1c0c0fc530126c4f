import { beforeEach, describe, expect, it, vi } from 'vitest';

const apiRequest = vi.fn();
vi.mock('@/services/api', async (real) => ({ ...(await real<typeof import('@/services/api')>()), apiRequest: (...a: unknown[]) => apiRequest(...a) }));

const { imageCache, imageDataUrl, loadImageData, loadSharedImageData, primeImageCache } = await import('./imageCache');

beforeEach(() => {
  imageCache.clear();
  apiRequest.mockReset();
});

describe('image data URLs', () => {
  it.each([
    ['image/png', 'iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
    ['image/webp', 'UklGRg==', 'data:image/webp;base64,UklGRg=='],
    ['image/svg+xml', 'PHN2Zz4=', null],
    ['text/html', 'PGI+', null],
    ['image/png', 'not base64!', null],
    ['image/png', '', null],
    [undefined, 'iVBORw0KGgo=', null],
  ])('%s %s', (mime, data, want) => {
    expect(imageDataUrl(mime, data)).toBe(want);
  });
});

describe('loading pictures', () => {
  it('asks once per id however many callers wait, and answers from the cache afterwards', async () => {
    let answer!: (v: unknown) => void;
    apiRequest.mockReturnValue(new Promise((r) => (answer = r)));
    const waiting = [loadImageData('d1', 'img 1'), loadImageData('d1', 'img 1'), loadSharedImageData('img 1', 'd1', null)];
    answer({ mime: 'image/gif', data: 'R0lGOD==' });
    expect(await Promise.all(waiting)).toEqual(Array(3).fill('data:image/gif;base64,R0lGOD=='));
    expect(await loadImageData('d1', 'img 1')).toBe('data:image/gif;base64,R0lGOD==');
    expect(apiRequest).toHaveBeenCalledTimes(1);
    expect(apiRequest).toHaveBeenCalledWith('/docs/d1/images/img%201');
  });

  it('caches nothing after a failure or an answer of another type, so a later call asks again', async () => {
    apiRequest.mockRejectedValueOnce(new Error('offline')).mockResolvedValueOnce({ mime: 'text/html', data: 'PGI+' });
    expect(await loadImageData('d1', 'a')).toBeNull();
    expect(await loadImageData('d1', 'a')).toBeNull();
    expect(apiRequest).toHaveBeenCalledTimes(2);
    expect(imageCache.has('a')).toBe(false);
  });

  it('takes the share path with a token, the document path without, and nothing with neither', async () => {
    apiRequest.mockResolvedValue({ mime: 'image/png', data: 'AA==' });
    await loadSharedImageData('x', 'd1', 'tok/1');
    await loadSharedImageData('y', 'd1', null);
    expect(await loadSharedImageData('z', null, null)).toBeNull();
    expect(apiRequest.mock.calls.map((c) => c[0])).toEqual(['/public/shares/tok%2F1/images/x', '/docs/d1/images/y']);
  });

  it('answers a primed picture without a request', async () => {
    primeImageCache('new', 'data:image/png;base64,AA==');
    expect(await loadImageData('d1', 'new')).toBe('data:image/png;base64,AA==');
    expect(apiRequest).not.toHaveBeenCalled();
  });
});
