import { act, render } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { TooltipProvider } from '@/ui/tooltip';
import { DocumentTable } from './DocumentTable';
import type { DocumentEntry } from './listing';

const entry = (id: string): DocumentEntry => ({
  id,
  number: null,
  title: id.toUpperCase(),
  status: 'in_progress',
  labels: [],
  assignees: [],
  wordCount: 0,
  openThreads: 0,
});
const props = { manager: true, mayDelete: true, onOpen: vi.fn(), onReview: vi.fn(), onSettings: vi.fn(), onBin: vi.fn(), hasMore: false, left: 0, loadingMore: false, onLoadMore: vi.fn() };
const BIN = 'button[aria-label="Move to the bin"]';

it.each([
  ['a middle row: the same control of the next row', 'b', BIN, 'a c', `tr[data-doc-id="c"] ${BIN}`],
  ['the first row: the same control of the next row', 'a', BIN, 'b c', `tr[data-doc-id="b"] ${BIN}`],
  ['the last row: the same control of the row before', 'c', BIN, 'a b', `tr[data-doc-id="b"] ${BIN}`],
  ['a reload that also brought a new row first', 'b', BIN, 'n a c', `tr[data-doc-id="c"] ${BIN}`],
  ['the row itself: the next row', 'b', null, 'a c', 'tr[data-doc-id="c"]'],
  ['the rows after it gone too: the row before', 'b', BIN, 'a', `tr[data-doc-id="a"] ${BIN}`],
])('when the focused row leaves, %s takes the focus', (_, gone, control, left, expected) => {
  const table = (ids: string) => (
    <TooltipProvider>
      <DocumentTable {...props} documents={ids.split(' ').map(entry)} />
    </TooltipProvider>
  );
  const { container, rerender } = render(table('a b c'));
  const row = container.querySelector<HTMLElement>(`tr[data-doc-id="${gone}"]`)!;
  act(() => (control ? row.querySelector<HTMLElement>(control)! : row).focus());
  rerender(table(left));
  expect(document.activeElement).toBe(container.querySelector(expected));
});

it('a row that stays keeps its focus through a reload', () => {
  const table = (ids: string) => (
    <TooltipProvider>
      <DocumentTable {...props} documents={ids.split(' ').map(entry)} />
    </TooltipProvider>
  );
  const { container, rerender } = render(table('a b c'));
  const settings = container.querySelector<HTMLElement>('tr[data-doc-id="b"] button[aria-label="Document settings"]')!;
  act(() => settings.focus());
  rerender(table('x b'));
  expect(document.activeElement).toBe(settings);
});
