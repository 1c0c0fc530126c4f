import { describe, expect, it } from 'vitest';
import { keyClassOf } from './keyClass';
import { ProvenanceTracker, sourceOf } from './provenance';

function tracker() {
  let t = 1000;
  const handed: any[][] = [];
  const tr = new ProvenanceTracker((events) => handed.push(events), () => t);
  return { tr, handed, advance: (ms: number) => (t += ms) };
}

const fakeTr = (meta: Record<string, unknown>, docChanged = true) =>
  ({ docChanged, getMeta: (k: any) => meta[typeof k === 'string' ? k : k.key] }) as any;

describe('key classes', () => {
  it.each([
    ['Backspace', 'backspace'], ['Delete', 'delete'], ['Enter', 'enter'], [' ', 'space'], ['Spacebar', 'space'],
    ['ArrowLeft', 'nav'], ['PageDown', 'nav'], ['Shift', 'mod'], ['Meta', 'mod'], ['7', 'digit'], ['q', 'letter'],
    ['Q', 'letter'], ['é', 'punct'], ['?', 'punct'], ['😀', 'other'], ['Tab', 'other'], ['F5', 'other'],
  ])('%s is %s', (key, cls) => {
    expect(keyClassOf(key)).toBe(cls);
  });
});

describe('key stream', () => {
  it('a capital with Shift counts one key and gives one letter entry', () => {
    const { tr, handed, advance } = tracker();
    tr.keyDown({ key: 'Shift', code: 'ShiftLeft' });
    tr.keyDown({ key: 'A', code: 'KeyA' });
    advance(80.4);
    tr.keyUp({ key: 'A', code: 'KeyA' });
    tr.keyUp({ key: 'Shift', code: 'ShiftLeft' });
    expect(tr.window.keyCount).toBe(1);
    tr.flush();
    expect(handed).toEqual([[['letter', 1000, 80]]]);
  });

  it('a held key counts every repeat and times its one entry from the last', () => {
    const { tr, handed, advance } = tracker();
    tr.keyDown({ key: 'x', code: 'KeyX' });
    advance(500);
    tr.keyDown({ key: 'x', code: 'KeyX' });
    advance(30);
    tr.keyUp({ key: 'x', code: 'KeyX' });
    tr.flush();
    expect(tr.window.keyCount).toBe(2);
    expect(handed[0]).toEqual([['letter', 1500, 30]]);
  });

  it('hands on every 200 entries and does not keep what it handed', () => {
    const { tr, handed } = tracker();
    for (let i = 0; i < 401; i++) {
      tr.keyDown({ key: 'a', code: 'KeyA' });
      tr.keyUp({ key: 'a', code: 'KeyA' });
    }
    expect(handed.map((h) => h.length)).toEqual([200, 200]);
    tr.flush();
    tr.flush();
    expect(handed.map((h) => h.length)).toEqual([200, 200, 1]);
  });
});

describe('source resolution', () => {
  it('a change of source starts a stretch of its own; keys with no steps go with the next', () => {
    const { tr } = tracker();
    const key = (k: string) => tr.keyDown({ key: k, code: `Key${k.toUpperCase()}` });
    key('a');
    tr.transactions([fakeTr({})]);
    key('b');
    tr.transactions([fakeTr({})]);
    tr.transactions([fakeTr({ provenanceSource: 'toolbar' })]);
    key('c');
    tr.transactions([fakeTr({})]);
    tr.transactions([fakeTr({ history$: { redo: false } })]);
    // a key that made no step yet stays with the stretch being typed
    key('z');
    const sent: Array<[number, string, number]> = [];
    for (let left = 5; left > 0; ) {
      const n = tr.firstStretch(left);
      const w = tr.take(n);
      sent.push([n, sourceOf(w, 1), w.keyCount]);
      left -= n;
    }
    expect(sent).toEqual([[2, 'keyboard', 2], [1, 'toolbar', 0], [1, 'keyboard', 1], [1, 'undo', 0]]);
    expect(tr.window.keyCount).toBe(1);
  });

  it('a toolbar change after keys that made no step gives way to the keys', () => {
    const { tr } = tracker();
    tr.keyDown({ key: 'ArrowLeft', code: 'ArrowLeft' });
    tr.transactions([fakeTr({ provenanceSource: 'toolbar' })]);
    expect(tr.resolveSource(0)).toBe('keyboard');
    tr.reset();
    tr.transactions([fakeTr({ provenanceSource: 'toolbar' })]);
    expect(tr.resolveSource(0)).toBe('toolbar');
  });

  it('stretches stand for the unsent steps there are, and one cut in parts shares its keys', () => {
    const { tr, advance } = tracker();
    for (let i = 0; i < 10; i++) {
      tr.keyDown({ key: 'a', code: 'KeyA' });
      advance(10);
      tr.transactions([fakeTr({})]);
    }
    tr.transactions([fakeTr({ provenanceSource: 'toolbar' })]);
    // a remote change dropped two of ours: the last stretches give them up
    expect(tr.firstStretch(8)).toBe(8);
    const part = tr.take(4);
    expect([part.keyCount, part.steps]).toEqual([5, 4]);
    expect(tr.firstStretch(4)).toBe(4);
    expect(tr.take(4).keyCount).toBe(5);
    // more unsent steps than counted: the last stretch takes them
    expect(tr.firstStretch(3)).toBe(3);
  });

  it('a composition spanning two envelopes: ime, then typing after the reset', () => {
    const { tr } = tracker();
    tr.compositionStart();
    tr.keyDown({ key: 'k', code: 'KeyK' });
    expect(tr.resolveSource(1)).toBe('ime');
    tr.reset();
    tr.keyDown({ key: 'a', code: 'KeyA' });
    expect(tr.resolveSource(1)).toBe('keyboard');
  });

  it('text with no key is dictation; input types are kept once in order', () => {
    const { tr } = tracker();
    tr.input('insertText');
    tr.input('insertText');
    tr.input('insertReplacementText');
    expect(tr.window.inputTypes).toEqual(['insertText', 'insertReplacementText']);
    expect(tr.resolveSource(3)).toBe('dictation');
    expect(tr.resolveSource(0)).toBe('keyboard');
    expect(tr.window.tsFirst).toBe(1000);
  });

  it('ignores transactions that change nothing and takes a move source', () => {
    const { tr } = tracker();
    tr.transactions([fakeTr({ provenanceSource: 'toolbar' }, false)]);
    expect(tr.window.source).toBeNull();
    const move = { from: 1, to: 4, atVersion: 0, text: 'abc' };
    tr.transactions([fakeTr({ provenanceSource: 'internal_move', moveSrc: move })]);
    expect(tr.window.moveSrc).toEqual(move);
    expect(tr.resolveSource(3)).toBe('internal_move');
  });
});
