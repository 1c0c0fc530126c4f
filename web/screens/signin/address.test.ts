import { afterEach, expect, it } from 'vitest';
import { dropInvitationFromAddress } from './address';

afterEach(() => history.replaceState(null, '', '/'));

it.each([
  ['/#/invite/abc_DEF-123', '/'],
  ['/some/path?x=1#/invite/abc_DEF-123', '/some/path?x=1'],
  ['/?invite=abc_DEF-123&x=2', '/?x=2'],
])('removes the token from %s', (start, end) => {
  history.replaceState({ mirel: true }, '', start);
  const before = history.length;
  expect(dropInvitationFromAddress()).toBe(true);
  expect(location.pathname + location.search + location.hash).toBe(end);
  expect(history.length).toBe(before);
  expect(history.state).toEqual({ mirel: true });
});

it('leaves other addresses alone', () => {
  history.replaceState(null, '', '/#/shared/tok');
  expect(dropInvitationFromAddress()).toBe(false);
  expect(location.hash).toBe('#/shared/tok');
});
