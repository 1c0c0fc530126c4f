// Bounds of a picture's drawn size, from the page around it.
export const minImageSide = 64;
const fallbackSide = 4000;

export interface ImageSizeLimits {
  width: number;
  height: number;
}

export function imageSizeLimits(el: Element | null): ImageSizeLimits {
  const editorEl = el?.closest('.ProseMirror') ?? null;
  let width = fallbackSide;
  if (editorEl) {
    const style = window.getComputedStyle(editorEl);
    const inner = editorEl.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
    width = Math.max(minImageSide, Math.floor(inner));
  }
  const area = el?.closest('[data-scroller]') ?? editorEl;
  const height = area ? Math.max(minImageSide, Math.floor(area.clientHeight) - 48) : fallbackSide;
  return { width, height };
}

export function clampSide(value: number, largest: number): number {
  return Math.min(Math.max(Math.round(value), minImageSide), Math.max(minImageSide, largest));
}

// A width or height read from a stored document, as a style length or none.
export function safeSide(value: unknown): number | null {
  const n = typeof value === 'number' ? value : Number.NaN;
  return Number.isFinite(n) && n > 0 ? Math.min(n, 20000) : null;
}

export const imageAlignments = ['left', 'center', 'right'] as const;
export type ImageAlign = (typeof imageAlignments)[number];

export function safeAlign(value: unknown): ImageAlign {
  return (imageAlignments as readonly unknown[]).includes(value) ? (value as ImageAlign) : 'center';
}

// A field's text as a positive number, or none.
export function positiveNumber(text: string): number | null {
  if (!text.trim()) return null;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : null;
}

export interface SizeRequest {
  width: number;
  height: number | null;
}

// What leaving the width field asks for.
export function widthFieldSize(widthText: string, heightText: string, locked: boolean): SizeRequest | null {
  const width = positiveNumber(widthText);
  if (width === null) return null;
  return { width, height: locked ? null : positiveNumber(heightText) };
}

// What leaving the height field asks for; the width follows the fields' aspect when its field is empty.
export function heightFieldSize(widthText: string, heightText: string, locked: boolean, aspect: number): SizeRequest | null {
  if (locked) return null;
  const height = positiveNumber(heightText);
  if (height === null) return null;
  const width = positiveNumber(widthText);
  return { width: width ?? height * aspect, height };
}

// Locking again: the picture takes its proportions back from the width.
export function lockedSize(widthText: string): SizeRequest {
  return { width: positiveNumber(widthText) ?? minImageSide, height: null };
}

export function fieldAspect(widthText: string, heightText: string): number {
  const w = positiveNumber(widthText);
  const h = positiveNumber(heightText);
  return w !== null && h !== null ? w / h : 1;
}

export function clampedSize(request: SizeRequest, limits: ImageSizeLimits): SizeRequest {
  return {
    width: clampSide(request.width, limits.width),
    height: request.height === null ? null : clampSide(request.height, limits.height),
  };
}
