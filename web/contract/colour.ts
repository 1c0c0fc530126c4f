// A colour the page puts in a style attribute: six-digit hex and nothing else.
export const hexColourPattern = /^#[0-9a-fA-F]{6}$/;

export const defaultLabelColour = '#6b7280';

export const isHexColour = (value: unknown): value is string => typeof value === 'string' && hexColourPattern.test(value);

// A colour from the server, or the fallback when it is anything but a plain hex colour.
export function hexColourOr<T extends string | undefined>(value: unknown, fallback: T): string | T {
  return isHexColour(value) ? value : fallback;
}
