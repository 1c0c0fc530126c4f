import { describe, expect, it } from 'vitest';
import { fitTextarea } from './auto-textarea';

function textarea(scrollHeight: number, lineHeight = '20px') {
  const el = document.createElement('textarea');
  Object.assign(el.style, { lineHeight, paddingTop: '8px', paddingBottom: '8px', borderTop: '1px solid', borderBottom: '1px solid' });
  Object.defineProperty(el, 'scrollHeight', { get: () => scrollHeight });
  document.body.append(el);
  return el;
}

describe('AutoTextarea sizing', () => {
  it('stops growing at the greatest number of rows and scrolls', () => {
    const el = textarea(20 * 20 + 16);
    fitTextarea(el, 1, 14);
    expect(el.style.height).toBe(`${14 * 20 + 16 + 2}px`);
    expect(el.style.overflowY).toBe('auto');
  });

  it('shrinks back to the least number of rows when emptied', () => {
    const el = textarea(16);
    fitTextarea(el, 1, 14);
    expect(el.style.height).toBe(`${20 + 16 + 2}px`);
    expect(el.style.overflowY).toBe('hidden');
  });

  it('takes 20px lines when the line height is not a number', () => {
    const el = textarea(0, 'normal');
    fitTextarea(el, 3, 14);
    expect(el.style.height).toBe(`${60 + 16 + 2}px`);
  });
});
