import { describe, expect, it } from 'vitest';
import { clampedSize, fieldAspect, heightFieldSize, lockedSize, safeAlign, safeSide, widthFieldSize } from './imageSize';

const limits = { width: 700, height: 500 };

describe('sizes from the fields', () => {
  it.each([
    // width text, height text, locked → request
    ['300', '200', true, { width: 300, height: null }],
    ['300', '200', false, { width: 300, height: 200 }],
    ['300', '', false, { width: 300, height: null }],
    ['300', 'abc', false, { width: 300, height: null }],
    ['0', '200', false, null],
    ['-5', '200', true, null],
    ['', '200', true, null],
  ])('leaving the width field: %s × %s locked=%s', (w, h, locked, want) => {
    expect(widthFieldSize(w, h, locked)).toEqual(want);
  });

  it.each([
    ['300', '150', true, null],
    ['300', '150', false, { width: 300, height: 150 }],
    ['', '150', false, { width: 150, height: 150 }],
    ['300', '0', false, null],
  ])('leaving the height field: %s × %s locked=%s', (w, h, locked, want) => {
    expect(heightFieldSize(w, h, locked, fieldAspect(w, h))).toEqual(want);
  });

  it('locking again drops the height, and an empty width becomes the smallest', () => {
    expect(lockedSize('250')).toEqual({ width: 250, height: null });
    expect(lockedSize('')).toEqual({ width: 64, height: null });
  });

  it.each([
    [{ width: 5000, height: 9000 }, { width: 700, height: 500 }],
    [{ width: 3.4, height: 10 }, { width: 64, height: 64 }],
    [{ width: 320.6, height: null }, { width: 321, height: null }],
  ])('kept between 64 and the page: %o', (request, want) => {
    expect(clampedSize(request, limits)).toEqual(want);
  });
});

describe('stored values that reach the style', () => {
  it.each([
    [320, 320],
    [0, null],
    [-1, null],
    [Number.NaN, null],
    ['300px; background:url(x)', null],
    [1e9, 20000],
  ])('side %s', (v, want) => expect(safeSide(v)).toBe(want));

  it.each([
    ['left', 'left'],
    ['right', 'right'],
    ['center', 'center'],
    ['justify', 'center'],
    [null, 'center'],
  ])('alignment %s', (v, want) => expect(safeAlign(v)).toBe(want));
});
