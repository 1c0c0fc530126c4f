// Stored documents come from the server and other writers: only values of the
// expected shape are ever written into a style attribute.
const colourPattern = /^(#[0-9a-fA-F]{3,8}|rgba?\(\s*[\d.]+%?\s*(,\s*[\d.]+%?\s*){2,3}\)|[a-zA-Z]{3,20})$/;
const sizePattern = /^\d{1,4}(\.\d{1,3})?(pt|px|em|rem|%)$/;
const fontPattern = /^[\w\s'",.-]{1,300}$/;
const alignments = new Set(['left', 'center', 'right', 'justify']);

export function safeColour(value: unknown): string | null {
  return typeof value === 'string' && colourPattern.test(value.trim()) ? value.trim() : null;
}

export function safeFontSize(value: unknown): string | null {
  return typeof value === 'string' && sizePattern.test(value.trim()) ? value.trim() : null;
}

export function safeFontFamily(value: unknown): string | null {
  return typeof value === 'string' && fontPattern.test(value) ? value : null;
}

export function safeAlignment(value: unknown): string | null {
  return typeof value === 'string' && alignments.has(value) ? value : null;
}
