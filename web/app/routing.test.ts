import { afterEach, describe, expect, it } from 'vitest';
import { authFragmentOf, documentRouteOf, invitationTokenOf, isSignupAddress, shareTokenOf } from './routing';
import { takeBootAddress } from './boot';

const uuid = '0f8fad5b-d9cb-469f-a165-70867728950e';

describe('fragments', () => {
  it.each([
    ['#/shared/abc_DEF-123', 'abc_DEF-123'],
    ['#/shared/', undefined],
    ['#/shared/abc/def', undefined],
    ['#/shared/abc?x=1', undefined],
    ['#shared/abc', undefined],
  ])('share %s', (hash, token) => {
    expect(shareTokenOf(hash)).toBe(token);
  });

  it.each([
    ['#/invite/tok-1', 'tok-1'],
    ['#/invite/tok.1', undefined],
  ])('invitation %s', (hash, token) => {
    expect(invitationTokenOf(hash)).toBe(token);
  });

  it.each([
    ['#access_token=abc&type=recovery', { recoveryToken: 'abc', confirmed: false }],
    ['#access_token=abc&type=signup', { recoveryToken: undefined, confirmed: true }],
    ['#type=magic&access_token=abc', { recoveryToken: undefined, confirmed: false }],
    ['#/invite/x', undefined],
  ])('auth fragment %s', (hash, result) => {
    expect(authFragmentOf(hash)).toEqual(result);
  });

  it.each([
    [{ pathname: '/signup', hash: '' }, true],
    [{ pathname: '/signup/', hash: '' }, true],
    [{ pathname: '/', hash: '#/signup' }, true],
    [{ pathname: '/signups', hash: '' }, false],
  ])('sign-up address %j', (address, expected) => {
    expect(isSignupAddress(address)).toBe(expected);
  });
});

describe('document paths', () => {
  it.each([
    [`/documents/${uuid}`, { documentId: uuid, review: false }],
    [`/documents/${uuid}/`, { documentId: uuid, review: false }],
    [`/documents/${uuid.toUpperCase()}/review/`, { documentId: uuid.toUpperCase(), review: true }],
    [`/documents/${uuid}/reviews`, undefined],
    ['/documents/not-a-uuid', undefined],
    [`/x/documents/${uuid}`, undefined],
  ])('%s', (path, route) => {
    expect(documentRouteOf(path)).toEqual(route);
  });
});

describe('boot address', () => {
  afterEach(() => window.history.replaceState(null, '', '/'));

  it('rewrites the invite query into the fragment, dropping the whole query, without a new entry', () => {
    window.history.replaceState(null, '', '/some/path?foo=1&invite=tok123&bar=2');
    const before = window.history.length;
    expect(takeBootAddress()).toEqual({ invitationToken: 'tok123' });
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/some/path#/invite/tok123');
    expect(window.history.length).toBe(before);
  });

  it('an empty invite value changes nothing', () => {
    window.history.replaceState(null, '', '/?invite=');
    expect(takeBootAddress()).toEqual({});
    expect(window.location.search).toBe('?invite=');
  });

  it('removes a recovery fragment at once and keeps path and query', () => {
    window.history.replaceState(null, '', '/reset?x=1#access_token=sekrit&type=recovery');
    expect(takeBootAddress()).toEqual({ auth: { recoveryToken: 'sekrit', confirmed: false } });
    expect(window.location.href).not.toContain('sekrit');
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/reset?x=1');
  });
});
