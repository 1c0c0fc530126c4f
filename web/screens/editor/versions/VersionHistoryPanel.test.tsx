// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/react';

// Each request waits for the test to answer it.
const pending: Array<{ path: string; method: string; body: unknown; answer: (value: unknown) => void; fail: (error: unknown) => void }> = [];
vi.mock('@/services/api', async (original) => ({
  ...(await original<typeof import('@/services/api')>()),
  apiRequest: (path: string, opts: { method?: string; body?: unknown } = {}) =>
    new Promise((answer, fail) => pending.push({ path, method: opts.method ?? 'GET', body: opts.body, answer, fail })),
}));
const { TooltipProvider } = await import('@/ui/tooltip');
const { VersionHistoryPanel } = await import('./VersionHistoryPanel');
const { VersionPreview } = await import('./VersionPreview');
const { dropPreviewEditor, preparePreviewEditor } = await import('./previewEditors');
const { useVersionHistory } = await import('./useVersionHistory');

async function answer(path: string, value: unknown, method = 'GET') {
  const i = pending.findIndex((p) => p.path === path && p.method === method);
  expect(i, `a ${method} ${path} waiting among ${pending.map((p) => p.path)}`).toBeGreaterThanOrEqual(0);
  const [p] = pending.splice(i, 1);
  await act(async () => (value instanceof Error ? p.fail(value) : p.answer(value)));
  return p;
}

const LIST = '/docs/d1/versions';
const at = (v: number) => `/docs/d1/at?version=${v}`;
const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const doc = (...texts: string[]) => ({ type: 'doc', content: texts.map(para) });
const entry = (version: number, extra: Record<string, unknown> = {}) => ({ version, at: '2026-03-09T10:00:00Z', authors: ['Wren Writer'], chars: 10 * version, restore: false, ...extra });
// newest first, as the server lists them; one row the panel cannot read
const list = { versions: [entry(4), entry(3, { restore: true }), { version: 'x' }, entry(2), entry(1), entry(0, { chars: 0 })], current: 4 };

const rowOf = (version: number) => document.querySelector(`[data-version="${version}"]`) as HTMLElement | null;
const clickRow = (version: number) => fireEvent.click(rowOf(version)!.querySelector('button')!);

beforeEach(() => {
  pending.length = 0;
});
afterEach(() => {
  cleanup();
  dropPreviewEditor();
  vi.useRealTimers();
});

function panel(props: Partial<Parameters<typeof VersionHistoryPanel>[0]> = {}) {
  const onPreview = vi.fn();
  const onRestored = vi.fn();
  const at = (more: Partial<Parameters<typeof VersionHistoryPanel>[0]> = {}) => (
    <TooltipProvider>
      <VersionHistoryPanel docId="d1" canEdit previewVersion={null} onPreview={onPreview} onRestored={onRestored} onClose={vi.fn()} {...props} {...more} />
    </TooltipProvider>
  );
  const utils = render(at());
  const rerender = (more: Partial<Parameters<typeof VersionHistoryPanel>[0]>) => utils.rerender(at(more));
  return { ...utils, onPreview, onRestored, rerender };
}

describe('the history panel', () => {
  it('lists every readable version with its marks, and says so while there is none', async () => {
    panel();
    expect(screen.getByText('Versions appear here as the document is written.')).toBeTruthy();
    await answer(LIST, list);
    expect(screen.queryByText('Versions appear here as the document is written.')).toBeNull();
    expect([...document.querySelectorAll('[data-version]')].map((r) => r.getAttribute('data-version'))).toEqual(['4', '3', '2', '1', '0']);
    expect(rowOf(4)!.textContent).toContain('Current');
    expect(rowOf(3)!.textContent).not.toContain('Current');
    expect(rowOf(3)!.textContent).toContain('Restored');
    expect(rowOf(4)!.textContent).toMatch(/Wren Writer · 40 chars$/);
    // a restore shows no count, nor does a version of no characters
    expect(rowOf(3)!.textContent).toMatch(/Wren Writer$/);
    expect(rowOf(0)!.textContent).toMatch(/Wren Writer$/);
  });

  it('previews a row, goes back on a second click without asking, and keeps the list when a version fails', async () => {
    const { onPreview, rerender } = panel();
    await answer(LIST, list);
    clickRow(2);
    await answer(at(2), { doc: doc('two') });
    expect(onPreview).toHaveBeenLastCalledWith(2, doc('two'));
    rerender({ previewVersion: 2 });
    expect(screen.getByText(/^Showing version 2\. Nothing has changed yet/)).toBeTruthy();
    expect(rowOf(2)!.querySelector('button')!.getAttribute('aria-current')).toBe('true');

    clickRow(2);
    expect(onPreview).toHaveBeenLastCalledWith(null, null);
    expect(pending).toHaveLength(0);
    rerender({ previewVersion: null });

    clickRow(1);
    await answer(at(1), new Error('gone'));
    expect(screen.getByRole('alert').textContent).toBe('Could not load that version.');
    expect(document.querySelectorAll('[data-version]')).toHaveLength(5);
    expect(onPreview).toHaveBeenCalledTimes(2);
  });

  it('offers a restore on the previewed row only, never on the current one nor to a reader', async () => {
    const { rerender, onPreview, onRestored } = panel();
    await answer(LIST, list);
    const restoreButtons = () => screen.queryAllByRole('button', { name: 'Restore this version' });
    rerender({ previewVersion: 4 });
    expect(restoreButtons()).toHaveLength(0);
    rerender({ previewVersion: 2, canEdit: false });
    expect(restoreButtons()).toHaveLength(0);
    rerender({ previewVersion: 2, canEdit: true });
    expect(restoreButtons()).toHaveLength(1);
    expect(rowOf(2)!.contains(restoreButtons()[0])).toBe(true);

    fireEvent.click(restoreButtons()[0]);
    // busy with its request: it keeps the focus, and a second press sends nothing
    expect(restoreButtons()[0].getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(restoreButtons()[0]);
    const sent = await answer('/docs/d1/restore', {}, 'POST');
    expect(sent.body).toEqual({ version: 2 });
    expect(onPreview).toHaveBeenLastCalledWith(null, null);
    expect(onRestored).toHaveBeenCalledTimes(1);
    // the list is asked for again
    await answer(LIST, { versions: [entry(5, { restore: true }), ...list.versions], current: 5 });
    expect(rowOf(5)!.textContent).toContain('Current');
  });

  it('opens with the list the opening click asked for: one request each time it opens', async () => {
    function Page() {
      const history = useVersionHistory('d1');
      return (
        <TooltipProvider>
          <button type="button" onClick={history.toggle}>
            Version history
          </button>
          {history.shown ? <VersionHistoryPanel docId="d1" canEdit previewVersion={null} onPreview={history.show} onRestored={vi.fn()} onClose={history.close} /> : null}
        </TooltipProvider>
      );
    }
    render(<Page />);
    const toggle = screen.getByRole('button', { name: 'Version history' });
    for (let i = 0; i < 2; i++) {
      fireEvent.click(toggle);
      expect(pending.map((p) => p.path)).toEqual([LIST]);
      await answer(LIST, list);
      expect(document.querySelectorAll('[data-version]')).toHaveLength(5);
      fireEvent.click(toggle);
      expect(document.querySelector('[data-version-panel]')).toBeNull();
      expect(pending).toHaveLength(0);
    }
  });

  it('says so when the history cannot be read', async () => {
    panel();
    await answer(LIST, new Error('down'));
    expect(screen.getByRole('alert').textContent).toBe('Could not load history.');
  });
});

describe('the version preview', () => {
  const shown = (container: HTMLElement) => container.querySelector('.ProseMirror') as (HTMLElement & { editor?: Editor }) | null;

  it('shows each version it is given, read-only and alone, and lets go of its editor when it ends', () => {
    const { container, rerender, unmount } = render(<VersionPreview docId="d1" doc={doc('first version')} />);
    const view = shown(container)!;
    expect(view.textContent).toBe('first version');
    expect(view.getAttribute('contenteditable')).toBe('false');
    const editor = view.editor!;
    rerender(<VersionPreview docId="d1" doc={doc('second', 'version')} />);
    expect(shown(container)!.textContent).toBe('secondversion');
    expect(editor.getText()).toBe('second\n\nversion');
    unmount();
    expect(editor.isDestroyed).toBe(true);
  });

  it('refuses a version that does not fit, and shows the next one that does', () => {
    const { container, rerender } = render(<VersionPreview docId="d1" doc={{ type: 'doc', content: [{ type: 'no-such-node' }] }} />);
    expect(screen.getByRole('alert').textContent).toMatch(/does not fit/);
    expect(shown(container)).toBeNull();
    rerender(<VersionPreview docId="d1" doc={doc('fits')} />);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(shown(container)!.textContent).toBe('fits');
  });

  it('uses an editor made ready for its own document only: pictures come from the document shown', async () => {
    preparePreviewEditor('d1');
    const picture = { type: 'doc', content: [{ type: 'image', attrs: { imageId: 'i1', align: 'right' } }, para('beside')] };
    const { container } = render(<VersionPreview docId="d2" doc={picture} />);
    await vi.waitFor(() => expect(pending.map((p) => p.path)).toContain('/docs/d2/images/i1'));
    expect(pending.map((p) => p.path)).not.toContain('/docs/d1/images/i1');
    // a floated picture: the text beside it is laid out as one
    expect(container.querySelector('[data-version-preview]')!.hasAttribute('data-flowing')).toBe(false);
    cleanup();
    const { container: plain } = render(<VersionPreview docId="d1" doc={doc('text alone')} />);
    expect(plain.querySelector('[data-version-preview]')!.hasAttribute('data-flowing')).toBe(true);
  });
});
