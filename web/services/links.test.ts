import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternal, safeExternalUrl } from './links';

afterEach(() => vi.restoreAllMocks());

describe('external links', () => {
  it.each([
    ['https://example.test/a?b=1', 'https://example.test/a?b=1'],
    ['  http://example.test ', 'http://example.test/'],
    ['javascript:alert(1)', undefined],
    ['data:text/html,<b>x</b>', undefined],
    ['mirel://app/index.html', undefined],
    ['/relative/path', undefined],
    ['example.test', undefined],
    [42, undefined],
  ])('%j', (href, url) => {
    expect(safeExternalUrl(href)).toBe(url);
  });

  it('opens only what passes, without a referrer or opener', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    expect(openExternal('javascript:void 0')).toBe(false);
    expect(openExternal('https://example.test/')).toBe(true);
    expect(open.mock.calls).toEqual([['https://example.test/', '_blank', 'noopener,noreferrer']]);
  });
});
