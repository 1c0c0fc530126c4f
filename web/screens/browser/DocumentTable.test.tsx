import { act, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { TooltipProvider } from '@/ui/tooltip';
import { DocumentTable } from './DocumentTable';
import type { DocumentEntry } from './listing';

const entry = (id: string, title: string): DocumentEntry => ({
  id,
  number: null,
  title,
  status: 'in_progress',
  labels: [],
  assignees: [],
  wordCount: 0,
  openThreads: 0,
});
const props = { manager: true, mayDelete: true, onOpen: vi.fn(), onReview: vi.fn(), onSettings: vi.fn(), onBin: vi.fn(), hasMore: false, left: 0, loadingMore: false, onLoadMore: vi.fn() };

it.each([
  ['a middle row: the next row', 'b', ['a', 'c'], 'tr[data-doc-id="c"]'],
  ['the first row: the next row', 'a', ['b', 'c'], 'tr[data-doc-id="b"]'],
  ['the last row: the same control of the row before', 'c', ['a', 'b'], 'tr[data-doc-id="b"] button[aria-label="Move to the bin"]'],
])('%s takes the focus when a row leaves the list', (_, gone, left, expected) => {
  const table = (ids: string[]) => (
    <TooltipProvider>
      <DocumentTable {...props} documents={ids.map((id) => entry(id, id.toUpperCase()))} />
    </TooltipProvider>
  );
  const { container, rerender } = render(table(['a', 'b', 'c']));
  const bin = container.querySelector<HTMLElement>(`tr[data-doc-id="${gone}"] button[aria-label="Move to the bin"]`)!;
  act(() => bin.focus());
  rerender(table(left));
  expect(document.activeElement).toBe(container.querySelector(expected));
  expect(screen.getAllByRole('row')).toHaveLength(3);
});
