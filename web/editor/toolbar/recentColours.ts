export const recentColoursKey = 'mirel.recentColors';
const limit = 6;

export function readRecentColours(): string[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(recentColoursKey) ?? '[]');
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

// Newest first, no repeats, six at most; a failed write still answers the new list.
export function recordRecentColour(colour: string | null | undefined): string[] {
  const list = readRecentColours();
  if (!colour) return list;
  const next = [colour, ...list.filter((c) => c !== colour)].slice(0, limit);
  try {
    localStorage.setItem(recentColoursKey, JSON.stringify(next));
  } catch {
    // storage may be full or unavailable; the list is still used
  }
  return next;
}
