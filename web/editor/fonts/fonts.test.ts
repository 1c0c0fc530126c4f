// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { builtInFonts } from '@/editor/tables';
import { shownFonts } from '@/editor/toolbar/FontPicker';
import { ensureFontLoaded, forgetFonts, loadFontList, mergeCatalogue } from './index';

const invoke = vi.fn();
const load = vi.fn(async (_font: string) => [] as FontFace[]);

beforeEach(() => {
  forgetFonts();
  invoke.mockReset();
  window.__MIREL__ = { core: { invoke }, event: { listen: async () => () => {} } };
  Object.defineProperty(document, 'fonts', { value: { load }, configurable: true });
});
afterEach(() => {
  delete window.__MIREL__;
  document.head.querySelectorAll('style[data-font]').forEach((s) => s.remove());
});

const builtIns = builtInFonts.length;

describe('the font list', () => {
  it('lists a catalogue family named like a built-in font once, and skips malformed entries', () => {
    const list = mergeCatalogue([
      { family: 'Inter', category: 'Sans Serif' },
      { family: 'Caveat Brush', category: 'Handwriting' },
      { family: 'Caveat Brush', category: 'Serif' },
      { family: 42 },
      'Bare',
      null,
      { family: 'Caveat', category: null },
    ]);
    expect(list.slice(builtIns)).toEqual([{ family: 'Caveat Brush', category: 'Handwriting' }, { family: 'Caveat', category: '' }]);
    expect(list.filter((f) => f.family === 'Inter')).toHaveLength(1);
    expect(mergeCatalogue(null)).toHaveLength(builtIns);
  });

  it('asks the shell once, sharing a running request, and keeps the built-in fonts after a failure', async () => {
    invoke.mockRejectedValue('offline');
    const [a, b] = await Promise.all([loadFontList(), loadFontList()]);
    await loadFontList();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(a).toBe(b);
    expect(a).toHaveLength(builtIns);
  });

  it('without the shell offers the built-in fonts only', async () => {
    delete window.__MIREL__;
    expect(await loadFontList()).toHaveLength(builtIns);
    expect(await ensureFontLoaded('Caveat Brush')).toBe(false);
  });

  it.each([
    ['mono', 120],
    ['', 120],
    ['  MONO 7 ', 111],
    ['nothing like it', 0],
  ])('the query %j shows %i rows', (query, rows) => {
    const list = mergeCatalogue(Array.from({ length: 1500 - builtIns }, (_, i) => ({ family: `Mono ${i}`, category: 'Monospace' })));
    expect(list).toHaveLength(1500);
    expect(shownFonts(list, query)).toHaveLength(rows);
  });
});

describe('loading a family', () => {
  it('adds its style sheet once, loads both weights, and shares a running load', async () => {
    invoke.mockResolvedValue('@font-face { font-family: "Caveat Brush"; }');
    const [a, b] = await Promise.all([ensureFontLoaded('Caveat Brush'), ensureFontLoaded('Caveat Brush')]);
    expect([a, b, await ensureFontLoaded('Caveat Brush')]).toEqual([true, true, true]);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('font_css', { family: 'Caveat Brush' });
    expect(document.head.querySelectorAll('style[data-font="Caveat Brush"]')).toHaveLength(1);
    expect(load.mock.calls.map((c) => c[0])).toEqual(['400 16px "Caveat Brush"', '700 16px "Caveat Brush"']);
    expect(await ensureFontLoaded('Inter')).toBe(true);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('a failed load remembers nothing, so the next pick tries again', async () => {
    invoke.mockRejectedValueOnce('bad family').mockResolvedValueOnce('/* css */');
    expect(await ensureFontLoaded('Caveat Brush')).toBe(false);
    expect(document.head.querySelector('style[data-font]')).toBeNull();
    expect(await ensureFontLoaded('Caveat Brush')).toBe(true);
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});
