import { describe, expect, it } from 'vitest';
import { appendPage, countText, documentsPath, initialFilters, isFiltering, mergeFirstPage, threadsCount, threadsTitle, writerOf, writerTooltip } from './listing';

describe('documentsPath', () => {
  it('has no query when nothing is set', () => {
    expect(documentsPath('w1', initialFilters)).toBe('/workspaces/w1/documents');
    expect(documentsPath('w1', { ...initialFilters, search: '   ' })).toBe('/workspaces/w1/documents');
  });

  it('writes the keys in order, form-encoded, with the cursor last', () => {
    const f = { search: '  tea & cake ', status: 'in_review', label: 'none', writer: 'u/1', editor: 'none' };
    expect(documentsPath('w 1', f, 'c=2')).toBe(
      '/workspaces/w%201/documents?q=tea+%26+cake&status=in_review&label=none&writer=u%2F1&editor=none&cursor=c%3D2',
    );
  });

  it('tells filtering from a blank search', () => {
    expect(isFiltering({ ...initialFilters, search: ' ' })).toBe(false);
    expect(isFiltering({ ...initialFilters, label: 'none' })).toBe(true);
  });
});

describe('paging', () => {
  const d = (id: string) => ({ id });
  it('puts a fresh first page first and keeps later pages in order', () => {
    const shown = ['a', 'b', 'c', 'd', 'e', 'f'].map(d);
    expect(mergeFirstPage(shown, ['x', 'a', 'b'].map(d)).map((x) => x.id)).toEqual(['x', 'a', 'b', 'c', 'd', 'e', 'f']);
  });
  it('skips ids already shown when appending, also duplicates inside a page', () => {
    expect(appendPage(['a', 'b'].map(d), ['b', 'c', 'c', 'd'].map(d)).map((x) => x.id)).toEqual(['a', 'b', 'c', 'd']);
  });
});

describe('header and cells', () => {
  it.each([
    [25, 30, '25 of 30 documents'],
    [1, 1, '1 document'],
    [0, 0, '0 documents'],
    [3, 3, '3 documents'],
  ])('count %i of %i', (shown, total, text) => expect(countText(shown, total)).toBe(text));

  it('names writer and editor in the tooltip', () => {
    const a = { userId: 'a', name: 'Ann' };
    const b = { userId: 'b', name: 'Bo', role: 'editor' };
    expect(writerTooltip({ assignees: [b, a] })).toBe('Edited by Bo');
    expect(writerOf({ assignees: [b, a] })?.name).toBe('Ann');
    expect(writerTooltip({ assignees: [{ ...a, role: 'writer' }] })).toBe('Ann writes and edits it');
    expect(writerTooltip({ assignees: [] })).toBe('Nobody is on this yet');
  });

  it('caps the thread count', () => {
    expect(threadsCount(12)).toBe('9+');
    expect(threadsCount(9)).toBe('9');
    expect(threadsTitle(1)).toBe('1 unresolved comment');
    expect(threadsTitle(12)).toBe('12 unresolved comments');
  });
});
