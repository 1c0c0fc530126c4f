// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
import { provenance, trackerOf } from '@/editor/provenance';
import { catchEarlyKeys, typeCaughtKeys } from './earlyKeys';

afterEach(() => vi.useRealTimers());

const press = (target: EventTarget, key: string, init: KeyboardEventInit = {}) => {
  const ev = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(ev);
  return ev;
};

describe('keys typed before the editor takes input', () => {
  it('keeps the characters, line breaks and deletions pressed while nothing has the focus, and nothing else', () => {
    const early = catchEarlyKeys();
    const field = document.createElement('input');
    document.body.append(field);
    expect(press(document.body, 'a').defaultPrevented).toBe(true);
    press(document.body, 'Enter');
    press(document.body, 'Backspace');
    press(document.body, 'b');
    // meant for another control, a shortcut, a key that types nothing
    expect(press(field, 'x').defaultPrevented).toBe(false);
    press(document.body, 'c', { ctrlKey: true });
    press(document.body, 'Tab');
    expect(early.stop().map((k) => k.key)).toEqual(['a', 'Enter', 'Backspace', 'b']);
    expect(press(document.body, 'd').defaultPrevented).toBe(false);
    field.remove();
  });

  it('stops by itself when the document never takes input', () => {
    vi.useFakeTimers();
    const early = catchEarlyKeys();
    vi.advanceTimersByTime(20_000);
    expect(press(document.body, 'a').defaultPrevented).toBe(false);
    expect(early.stop()).toEqual([]);
  });

  it('types them at the caret, each recorded as a key', () => {
    const editor = new Editor({ element: document.createElement('div'), extensions: [...documentExtensions, provenance], content: '<p>Start</p>' });
    editor.commands.setTextSelection(6);
    typeCaughtKeys(editor, [
      { key: ' ', code: 'Space' },
      { key: 'n', code: 'KeyN' },
      { key: 'o', code: 'KeyO' },
      { key: 'Backspace', code: 'Backspace' },
      { key: 'Enter', code: 'Enter' },
      { key: 'x', code: 'KeyX' },
    ]);
    expect(editor.getJSON().content!.map((p: any) => (p.content ?? []).map((t: any) => t.text).join(''))).toEqual(['Start n', 'x']);
    expect(trackerOf(editor)!.stretches().reduce((n, w) => n + w.keyCount, 0)).toBe(6);
    editor.destroy();
  });
});
