// Links leave the page only as absolute http(s) addresses; the shell hands
// those to the system's browser and refuses everything else.
export function safeExternalUrl(href: unknown): string | undefined {
  if (typeof href !== 'string') return undefined;
  let url: URL;
  try {
    url = new URL(href.trim());
  } catch {
    return undefined;
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : undefined;
}

export function openExternal(href: unknown): boolean {
  const url = safeExternalUrl(href);
  if (!url) return false;
  window.open(url, '_blank', 'noopener,noreferrer');
  return true;
}
