// Stored documents come from the server and other writers: only values of the
// expected shape are ever written into a style attribute.
const colourPattern = /^(#[0-9a-fA-F]{3,8}|rgba?\(\s*[\d.]+%?\s*(,\s*[\d.]+%?\s*){2,3}\)|[a-zA-Z]{3,20})$/;
const sizePattern = /^(\d{1,4}(?:\.\d{1,3})?)(pt|px|em|rem|%)$/;
// The largest size the toolbar offers is 400pt; each unit is held to about that.
const largestSize: Record<string, number> = { pt: 400, px: 534, em: 34, rem: 34, '%': 3400 };
const fontPattern = /^[\w\s'",.-]{1,300}$/;
const alignments = new Set(['left', 'center', 'right', 'justify']);

export function safeColour(value: unknown): string | null {
  return typeof value === 'string' && colourPattern.test(value.trim()) ? value.trim() : null;
}

export function safeFontSize(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const match = sizePattern.exec(value.trim());
  if (!match || Number(match[1]) <= 0 || Number(match[1]) > largestSize[match[2]]) return null;
  return value.trim();
}

export function safeFontFamily(value: unknown): string | null {
  return typeof value === 'string' && fontPattern.test(value) ? value : null;
}

export function safeAlignment(value: unknown): string | null {
  return typeof value === 'string' && alignments.has(value) ? value : null;
}
