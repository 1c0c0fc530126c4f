import { afterEach, describe, expect, it } from 'vitest';
import { buildAppLink, shareLink } from './links';

afterEach(() => {
  delete window.__MIREL__;
  window.history.replaceState(null, '', '/');
});

const desktop = () => {
  window.__MIREL__ = { core: { invoke: async () => null }, event: { listen: async () => () => {} } };
};

describe('app links', () => {
  it('in a browser served over http(s): that origin and path', () => {
    window.history.replaceState(null, '', '/app/index.html?x=1#/somewhere');
    expect(buildAppLink('shared/abc')).toBe(`${window.location.origin}/app/index.html#/shared/abc`);
  });

  it.each([
    ['https://mirel.app', 'https://mirel.app/#/shared/tok-1'],
    ['https://mirel.app/', 'https://mirel.app/#/shared/tok-1'],
    ['https://example.test/web/', 'https://example.test/web/#/shared/tok-1'],
  ])('on the desktop, the web-application origin %s', (origin, link) => {
    desktop();
    window.history.replaceState(null, '', '/documents/x');
    expect(buildAppLink('shared/tok-1', origin)).toBe(link);
  });

  it('the share link of a token encodes it', () => {
    desktop();
    expect(shareLink('a/b c')).toMatch(/#\/shared\/a%2Fb%20c$/);
  });
});
