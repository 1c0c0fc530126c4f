// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';

const apiRequest = vi.fn();
vi.mock('@/services/api', async (real) => ({ ...(await real<typeof import('@/services/api')>()), apiRequest: (...a: unknown[]) => apiRequest(...a) }));

const { documentExtensions } = await import('./extensions');
const { imageCache } = await import('./imageCache');
const { mirelImageLoader } = await import('./imageLoader');

const editors: Editor[] = [];
beforeEach(() => {
  imageCache.clear();
  apiRequest.mockReset();
});
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

const html =
  '<img data-image-id="a" data-align="right" data-caption="First" width="200" height="100"><p>x</p><img data-image-id="a"><img data-image-id="b" data-align="sideways">';

function makeViewer(options: Record<string, unknown>) {
  const e = new Editor({ element: document.createElement('div'), extensions: [...documentExtensions, mirelImageLoader.configure(options)], content: html, editable: false });
  editors.push(e);
  return e;
}

describe('the read-only image loader', () => {
  it('lays each picture out once and shares one request per id', async () => {
    apiRequest.mockImplementation(async (path: string) => (path.endsWith('/a') ? { mime: 'image/png', data: 'AA==' } : Promise.reject(new Error('gone'))));
    const e = makeViewer({ docId: 'd', applyLayout: true });
    await vi.waitFor(() => expect(e.view.dom.querySelector('img[data-failed="true"]')).not.toBeNull());
    const asked = (id: string) => apiRequest.mock.calls.filter((c) => c[0] === `/docs/d/images/${id}`).length;
    const failedOnce = asked('b');
    e.commands.setTextSelection(3);
    // a failed picture is asked for again on the next pass
    await vi.waitFor(() => expect(asked('b')).toBeGreaterThan(failedOnce));
    const figures = [...e.view.dom.querySelectorAll('figure')];
    expect(figures.map((f) => f.className)).toEqual([
      'np-static-figure np-static-right',
      'np-static-figure np-static-center',
      'np-static-figure np-static-center',
    ]);
    const first = figures[0].querySelector('img')!;
    expect([first.style.width, first.style.height, first.title, first.getAttribute('src')]).toEqual(['200px', '100px', 'First', 'data:image/png;base64,AA==']);
    expect(figures[0].querySelector('figcaption.np-static-caption')?.textContent).toBe('First');
    expect(figures[1].querySelector('figcaption')).toBeNull();
    expect(asked('a')).toBe(1);
  });

  it('does nothing without a document or a share', async () => {
    const e = makeViewer({ applyLayout: true });
    await new Promise((r) => setTimeout(r, 20));
    expect(e.view.dom.querySelector('figure')).toBeNull();
    expect(apiRequest).not.toHaveBeenCalled();
  });
});
