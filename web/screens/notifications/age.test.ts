import { expect, it } from 'vitest';
import { badgeCount, formatAge } from './age';

it.each([
  [59_000, 'now'],
  [60_000, '1m'],
  [90 * 60_000, '1h'],
  [50 * 3_600_000, '2d'],
  [-5_000, 'now'],
])('an age of %i ms reads %s', (ago, text) => {
  const now = Date.parse('2026-03-10T12:00:00.000Z');
  expect(formatAge(new Date(now - ago).toISOString(), now)).toBe(text);
});

it('caps the badge', () => {
  expect(badgeCount(10)).toBe('9+');
  expect(badgeCount(3)).toBe('3');
});
