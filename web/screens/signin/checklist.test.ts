import { expect, it } from 'vitest';
import { checklistView } from './checklist';

it.each([
  ['', '0 of 5', 0, 'muted'],
  ['a', '1 of 5', 20, 'muted'],
  ['aB3', '3 of 5', 60, 'warning'],
  ['aB3!xy', 'Ready', 100, 'success'],
  ['aB3!xyzzyqwe', 'Strong', 100, 'success'],
  ['abcdefghijklmn', '2 of 5', 40, 'muted'],
])('%j reads %s', (value, status, fill, tone) => {
  const v = checklistView(value);
  expect(v.status).toBe(status);
  expect(v.fill).toBe(fill);
  expect(v.tone).toBe(tone);
});

it('fills a one-character bar to the minimum and lists six rows, the last optional', () => {
  const v = checklistView('?');
  expect(v.fill).toBe(20);
  expect(checklistView('').rows.map((r) => [r.id, r.optional, r.met])).toEqual([
    ['length', false, false],
    ['lower', false, false],
    ['upper', false, false],
    ['digit', false, false],
    ['symbol', false, false],
    ['longer', true, false],
  ]);
});
