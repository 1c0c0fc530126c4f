// A font's CSS stack from its family and category, and the family back from a stack.
import { builtInFonts } from '../tables';

export function primaryFontName(value: unknown): string | null {
  if (typeof value !== 'string' || !value) return null;
  let first = value.split(',')[0].trim();
  if (/^['"]/.test(first)) first = first.slice(1);
  if (/['"]$/.test(first)) first = first.slice(0, -1);
  return first || null;
}

const fallbacks: Record<string, string> = {
  serif: 'Georgia, serif',
  monospace: 'Consolas, monospace',
  handwriting: 'cursive',
};

// The catalogue spells its categories "Sans Serif", "Serif", "Handwriting"...;
// the built-in list and the shell's default spell them "sans-serif".
const categoryKey = (category: string) => category.trim().toLowerCase().replace(/\s+/g, '-');

export function fontStackFor(family: string, category: string): string {
  const builtIn = builtInFonts.find((f) => f.label === family);
  if (builtIn) return builtIn.stack;
  return `'${family}', ${fallbacks[categoryKey(category)] ?? 'system-ui, sans-serif'}`;
}

export function builtInCategory(group: string): string {
  if (group === 'Monospace') return 'monospace';
  if (group === 'Serif') return 'serif';
  return 'sans-serif';
}
