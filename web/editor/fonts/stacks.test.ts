import { describe, expect, it } from 'vitest';
import { fontStackFor, primaryFontName } from './stacks';

describe('font stacks', () => {
  it.each([
    ["'Inter', system-ui, sans-serif", 'Inter'],
    ['"Open Sans", sans-serif', 'Open Sans'],
    ['  Lora ', 'Lora'],
    ['', null],
    [undefined, null],
    ["'', serif", null],
  ])('takes the primary name of %j', (value, expected) => {
    expect(primaryFontName(value)).toBe(expected);
  });

  it.each([
    // the public catalogue's spelling
    ['Playfair Display', 'Serif', "'Playfair Display', Georgia, serif"],
    ['Fira Code', 'Monospace', "'Fira Code', Consolas, monospace"],
    ['Pacifico', 'Handwriting', "'Pacifico', cursive"],
    ['Bungee', 'Display', "'Bungee', system-ui, sans-serif"],
    ['Open Sans Condensed', 'Sans Serif', "'Open Sans Condensed', system-ui, sans-serif"],
    // the shell's default and the built-in list's spelling
    ['Caveat Brush', 'sans-serif', "'Caveat Brush', system-ui, sans-serif"],
    ['Pacifico', 'handwriting', "'Pacifico', cursive"],
    ['Odd', '', "'Odd', system-ui, sans-serif"],
  ])('stores %s of the category %j as %s', (family, category, stack) => {
    expect(fontStackFor(family, category)).toBe(stack);
  });

  it('stores built-in stacks whatever the category', () => {
    expect(fontStackFor('Lora', 'Serif')).toBe("'Lora', Georgia, serif");
    expect(fontStackFor('Comic Neue', 'Sans Serif')).toBe("'Comic Neue', 'Comic Sans MS', cursive");
  });
});
