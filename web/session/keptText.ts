// Text not yet confirmed when the sign-in ended or the writer left the document, kept
// in the page's storage for one user and one document until that document opens
// again for that same user.
export interface KeptTextKey {
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  userId: string;
  docId: string;
}

// Why it did not save, as the bar says it.
export type KeptCause =
  | { kind: 'refused'; reason: string }
  | { kind: 'changed' }
  | { kind: 'handed'; byName: string | null }
  | { kind: 'signin' }
  | { kind: 'moved' }
  | { kind: 'left' };

export interface KeptText {
  text: string;
  cause: KeptCause;
  // the text went out and its answer never came: when the server's document is this
  // version with this digest, the server holds it and it is not offered
  heldIf?: { version: number; digest: string };
  // the rest of the text before it, typed after that envelope went: one text with it when both are offered
  continues?: boolean;
}

const maxTexts = 50;
const maxChars = 200_000;
const maxReason = 64;

const nameOf = (k: KeptTextKey) => `mirel.unsaved.${encodeURIComponent(k.userId)}.${encodeURIComponent(k.docId)}`;

function readCause(raw: unknown): KeptCause | null {
  const c = raw as { kind?: unknown; reason?: unknown; byName?: unknown } | null;
  switch (c?.kind) {
    case 'refused':
      return typeof c.reason === 'string' ? { kind: 'refused', reason: c.reason.slice(0, maxReason) } : null;
    case 'handed':
      return { kind: 'handed', byName: typeof c.byName === 'string' ? c.byName.slice(0, 200) : null };
    case 'changed':
    case 'signin':
    case 'moved':
    case 'left':
      return { kind: c.kind };
    default:
      return null;
  }
}

// What storage holds, read as hostile: each entry whole or not at all.
function readEntry(raw: unknown): KeptText | null {
  // an entry from before texts kept their reason
  if (typeof raw === 'string') return raw ? { text: raw, cause: { kind: 'signin' } } : null;
  const e = raw as { text?: unknown; cause?: unknown; heldIf?: unknown } | null;
  if (!e || typeof e.text !== 'string' || !e.text) return null;
  const cause = readCause(e.cause);
  if (!cause) return null;
  const h = e.heldIf as { version?: unknown; digest?: unknown } | null | undefined;
  const heldIf = h && Number.isInteger(h.version) && typeof h.digest === 'string' ? { version: h.version as number, digest: h.digest.slice(0, 64) } : undefined;
  const entry: KeptText = heldIf ? { text: e.text, cause, heldIf } : { text: e.text, cause };
  if ((raw as { continues?: unknown }).continues === true) entry.continues = true;
  return entry;
}

export function keptTextOf(k: KeptTextKey): KeptText[] {
  if (!k.storage || !k.userId) return [];
  try {
    const raw = k.storage.getItem(nameOf(k));
    if (!raw || raw.length > maxChars * 2) return [];
    const value = JSON.parse(raw) as unknown;
    if (!Array.isArray(value)) return [];
    return value.slice(0, maxTexts).map(readEntry).filter((t): t is KeptText => t !== null);
  } catch {
    return [];
  }
}

export function keepText(k: KeptTextKey, texts: KeptText[]) {
  if (!k.storage || !k.userId) return;
  let room = maxChars;
  const all = [...keptTextOf(k), ...texts.filter((t) => t.text)].slice(-maxTexts).filter((t) => (room -= t.text.length) >= 0);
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

// A short digest of a document, to tell whether the server's copy is one this page knew.
export function docDigest(json: unknown): string {
  const text = JSON.stringify(json) ?? '';
  let h1 = 0x811c9dc5;
  let h2 = 0x01000193;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 0x01000193);
    h2 = Math.imul(h2 ^ c, 0x5bd1e995);
  }
  return `${text.length.toString(36)}.${(h1 >>> 0).toString(36)}.${(h2 >>> 0).toString(36)}`;
}
