import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialFilters, type ListFilters } from './listing';

// Each request is answered by the test, in any order it likes.
interface Pending { path: string; resolve: (v: unknown) => void; reject: (e: unknown) => void }
const pending: Pending[] = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string) => new Promise((resolve, reject) => pending.push({ path, resolve, reject })),
}));
const { useDocumentList } = await import('./useDocumentList');

const doc = (id: string) => ({ id, number: null, title: id, status: 'in_progress', labels: [], assignees: [], wordCount: 0, openThreads: 0 });
const docs = (ids: string) => ids.split(' ').map(doc);

/** Answers the open list request for `path` (and its labels and members). */
async function answer(path: string, documents: ReturnType<typeof docs>, extra: Record<string, unknown> = {}) {
  const i = pending.findIndex((p) => p.path === path);
  if (i < 0) throw new Error(`no request for ${path}; open: ${pending.map((p) => p.path).join(', ')}`);
  const [list] = pending.splice(i, 1);
  const ws = path.split('/documents')[0];
  for (const suffix of ['/labels', '/members']) {
    const j = pending.findIndex((p) => p.path === ws + suffix);
    if (j >= 0) pending.splice(j, 1)[0].resolve(suffix === '/labels' ? { labels: [] } : { members: [] });
  }
  await act(async () => list.resolve({ documents, ...extra }));
}

const ids = (r: { current: { documents: Array<{ id: string }> } }) => r.current.documents.map((d) => d.id).join(' ');

beforeEach(() => {
  pending.length = 0;
});
afterEach(() => vi.useRealTimers());

describe('useDocumentList', () => {
  it('keeps later pages and the cursor after a silent refresh of the first page', async () => {
    const { result } = renderHook(() => useDocumentList('w1', initialFilters));
    await answer('/workspaces/w1/documents', docs('a b'), { nextCursor: 'c1', total: 7 });
    await act(async () => void result.current.loadMore());
    await answer('/workspaces/w1/documents?cursor=c1', docs('b c d'), { nextCursor: 'c2' });
    await act(async () => void result.current.loadMore());
    await answer('/workspaces/w1/documents?cursor=c2', docs('e f'), { nextCursor: 'c3' });
    expect(ids(result)).toBe('a b c d e f');

    act(() => void result.current.load(true));
    await answer('/workspaces/w1/documents', docs('x a'), { nextCursor: 'fresh', total: 8 });
    expect(ids(result)).toBe('x a b c d e f');
    expect(result.current.nextCursor).toBe('c3');
    expect(result.current.total).toBe(8);
    expect(result.current.loading).toBe(false);
  });

  it('drops a silent answer made for an older search, and an older non-silent one', async () => {
    let filters: ListFilters = initialFilters;
    const { result, rerender } = renderHook(() => useDocumentList('w1', filters));
    await answer('/workspaces/w1/documents', docs('a b'));
    act(() => void result.current.load(true));
    vi.useFakeTimers();
    filters = { ...initialFilters, search: 'tea' };
    rerender();
    // The silent answer for the unfiltered list arrives after the search changed.
    await answer('/workspaces/w1/documents', docs('stale'));
    expect(ids(result)).toBe('a b');
    await act(async () => vi.advanceTimersByTime(250));
    vi.useRealTimers();
    filters = { ...initialFilters, search: 'tea', status: 'approved' };
    rerender();
    await waitFor(() => expect(pending.some((p) => p.path.endsWith('status=approved'))).toBe(true));
    // The newer load answers first; the older one's late answer changes nothing.
    await answer('/workspaces/w1/documents?q=tea&status=approved', docs('new'));
    await answer('/workspaces/w1/documents?q=tea', docs('old'));
    expect(ids(result)).toBe('new');
    expect(result.current.loading).toBe(false);
  });

  it('asks once, 250 ms after the last keystroke, and at once when the search is cleared', async () => {
    vi.useFakeTimers();
    let filters: ListFilters = initialFilters;
    const { rerender } = renderHook(() => useDocumentList('w1', filters));
    pending.length = 0;
    for (const search of ['t', 'te', 'tea']) {
      filters = { ...filters, search };
      rerender();
      await act(async () => vi.advanceTimersByTime(100));
    }
    expect(pending.filter((p) => p.path.includes('/documents'))).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(150));
    expect(pending.filter((p) => p.path.includes('/documents')).map((p) => p.path)).toEqual(['/workspaces/w1/documents?q=tea']);
    filters = { ...filters, search: '' };
    rerender();
    expect(pending.filter((p) => p.path.includes('/documents')).map((p) => p.path)).toEqual([
      '/workspaces/w1/documents?q=tea',
      '/workspaces/w1/documents',
    ]);
  });

  it('does not append a page of a list that has since been replaced', async () => {
    let filters: ListFilters = initialFilters;
    const { result, rerender } = renderHook(() => useDocumentList('w1', filters));
    await answer('/workspaces/w1/documents', docs('a b'), { nextCursor: 'c1' });
    act(() => void result.current.loadMore());
    act(() => void result.current.loadMore()); // a second press while the first runs
    expect(pending.filter((p) => p.path.includes('cursor=')).length).toBe(1);
    filters = { ...initialFilters, status: 'approved' };
    rerender();
    await answer('/workspaces/w1/documents?status=approved', docs('z'));
    await answer('/workspaces/w1/documents?cursor=c1', docs('c d'), { nextCursor: 'c2' });
    expect(ids(result)).toBe('z');
    expect(result.current.nextCursor).toBeNull();
    expect(result.current.loadingMore).toBe(false);
  });

  it('shows placeholders for the first list of a workspace only: a reload keeps its rows until the answer, another workspace never shows them', async () => {
    let ws = 'w1';
    let filters: ListFilters = initialFilters;
    const seen: Array<{ ids: string; loadingFirst: boolean }> = [];
    const { result, rerender } = renderHook(() => {
      const list = useDocumentList(ws, filters);
      seen.push({ ids: list.documents.map((d) => d.id).join(' '), loadingFirst: list.loadingFirst });
      return list;
    });
    expect(result.current.loadingFirst).toBe(true);
    await answer('/workspaces/w1/documents', docs('a b c'));
    expect([ids(result), result.current.loadingFirst, result.current.loading]).toEqual(['a b c', false, false]);

    // a reload (after a move to the bin, a filter) keeps the rows, quietly loading
    act(() => void result.current.load(false));
    filters = { ...initialFilters, status: 'approved' };
    rerender();
    expect([ids(result), result.current.loadingFirst, result.current.loading]).toEqual(['a b c', false, true]);
    await answer('/workspaces/w1/documents', docs('a c'));
    expect(ids(result)).toBe('a b c');
    await answer('/workspaces/w1/documents?status=approved', docs('c'));
    expect([ids(result), result.current.loadingFirst, result.current.loading]).toEqual(['c', false, false]);

    // another workspace: from its first render, w1's rows are never offered as its own
    seen.length = 0;
    ws = 'w2';
    rerender();
    expect(seen.every((s) => s.loadingFirst)).toBe(true);
    await answer('/workspaces/w2/documents?status=approved', docs('z'));
    expect([ids(result), result.current.loadingFirst]).toEqual(['z', false]);
  });

  it('keeps what it showed when a load fails, and stops loading', async () => {
    const { result } = renderHook(() => useDocumentList('w1', initialFilters));
    await answer('/workspaces/w1/documents', docs('a'));
    let failed: unknown;
    act(() => void result.current.load(false).catch((e) => (failed = e)));
    expect(result.current.loading).toBe(true);
    const list = pending.find((p) => p.path === '/workspaces/w1/documents')!;
    await act(async () => list.reject(new Error('offline')));
    expect(failed).toBeInstanceOf(Error);
    expect(ids(result)).toBe('a');
    expect(result.current.loading).toBe(false);
  });
});
