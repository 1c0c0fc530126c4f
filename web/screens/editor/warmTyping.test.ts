import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/react';
import { pageExtensions } from './pageExtensions';
import { startTypingWarmUp } from './warmTyping';

const editors: Editor[] = [];
beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  for (const e of editors.splice(0)) e.destroy();
});

// The live editor of a page, with what it would hand its session.
function liveEditor() {
  const keyStream: unknown[] = [];
  const element = document.createElement('div');
  document.body.append(element);
  const editor = new Editor({
    element,
    extensions: pageExtensions({
      docId: 'doc-1',
      version: 3,
      clientID: 'live',
      onPasteBlocked: () => {},
      onKeyStream: (events) => keyStream.push(...events),
      onComment: () => {},
    }),
    content: '<p>Kept as it is</p>',
  });
  editors.push(editor);
  editor.commands.focus('end');
  const transactions: unknown[] = [];
  editor.on('transaction', ({ transaction }) => transactions.push(transaction));
  return { editor, keyStream, transactions };
}

describe('warming the typing code', () => {
  it('types its keys into an editor of its own, a few a task, and leaves the live editor, its focus and its typing record alone', () => {
    const live = liveEditor();
    // the live editor's own handling of its focus, before the warm-up begins
    vi.runOnlyPendingTimers();
    live.transactions.length = 0;
    const focused = document.activeElement;
    const warm = startTypingWarmUp({ keys: 40, keysPerTask: 4, startAfterMs: 100, gapMs: 5 });
    vi.advanceTimersByTime(99);
    expect(warm.typed()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(warm.typed()).toBe(4);
    vi.advanceTimersByTime(5);
    expect(warm.typed()).toBe(8);
    vi.advanceTimersByTime(1000);
    expect(warm.typed()).toBe(40);
    expect(warm.running()).toBe(false);
    expect(live.editor.getText()).toBe('Kept as it is');
    expect(live.editor.state.selection.from).toBe(live.editor.state.doc.content.size - 1);
    expect(live.transactions).toHaveLength(0);
    live.editor.storage.provenance.tracker?.flush();
    expect(live.keyStream).toHaveLength(0);
    expect(document.activeElement).toBe(focused);
  });

  it("stops at the writer's first key, and lets its editor go only once the writer pauses", () => {
    const warm = startTypingWarmUp({ keys: 400, keysPerTask: 4, startAfterMs: 10, gapMs: 5, pauseMs: 500 });
    vi.advanceTimersByTime(30);
    const before = warm.typed();
    expect(before).toBeGreaterThan(0);
    const destroy = vi.spyOn(Editor.prototype, 'destroy');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    vi.advanceTimersByTime(400);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'b' }));
    vi.advanceTimersByTime(400);
    expect(warm.typed()).toBe(before);
    expect(destroy).not.toHaveBeenCalled();
    expect(warm.running()).toBe(true);
    vi.advanceTimersByTime(100);
    expect(destroy).toHaveBeenCalledTimes(1);
    expect(warm.running()).toBe(false);
    destroy.mockRestore();
  });

  it('a key before it starts means it never makes its editor', () => {
    const warm = startTypingWarmUp({ keys: 40, startAfterMs: 100, pauseMs: 50 });
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    vi.advanceTimersByTime(1000);
    expect(warm.typed()).toBe(0);
    expect(warm.running()).toBe(false);
  });
});
