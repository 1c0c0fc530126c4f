// Text not yet confirmed when the sign-in ended, kept in the page's storage for one
// user and one document until that document opens again for that same user.
export interface KeptTextKey {
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  userId: string;
  docId: string;
}

const maxTexts = 50;
const maxChars = 200_000;

const nameOf = (k: KeptTextKey) => `mirel.unsaved.${encodeURIComponent(k.userId)}.${encodeURIComponent(k.docId)}`;

export function keptTextOf(k: KeptTextKey): string[] {
  if (!k.storage || !k.userId) return [];
  try {
    const raw = k.storage.getItem(nameOf(k));
    if (!raw || raw.length > maxChars * 2) return [];
    const value = JSON.parse(raw) as unknown;
    if (!Array.isArray(value)) return [];
    return value.filter((t): t is string => typeof t === 'string' && t.length > 0).slice(0, maxTexts);
  } catch {
    return [];
  }
}

export function keepText(k: KeptTextKey, texts: string[]) {
  if (!k.storage || !k.userId) return;
  let room = maxChars;
  const all = [...keptTextOf(k), ...texts.filter(Boolean)].slice(-maxTexts).filter((t) => (room -= t.length) >= 0);
  if (!all.length) return;
  try {
    k.storage.setItem(nameOf(k), JSON.stringify(all));
  } catch {
    // storage full or refused: the bar on screen still holds the text
  }
}

export function forgetKeptText(k: KeptTextKey) {
  try {
    k.storage?.removeItem(nameOf(k));
  } catch {
    // nothing to forget
  }
}
