export interface VersionEntry {
  version: number;
  at: string;
  authors: string[];
  chars: number;
  restore: boolean;
}

// The list answer read defensively; an absent list counts as empty. Every version is
// kept: the panel draws only the rows in view.
export function readVersions(answer: unknown): { versions: VersionEntry[]; current: number | null } {
  const a = (answer ?? {}) as { versions?: unknown; current?: unknown };
  const list: unknown[] = Array.isArray(a.versions) ? a.versions : [];
  const versions: VersionEntry[] = [];
  for (const raw of list) {
    if (!raw || typeof raw !== 'object') continue;
    const v = raw as Record<string, unknown>;
    if (!Number.isInteger(v.version) || (v.version as number) < 0) continue;
    versions.push({
      version: v.version as number,
      at: typeof v.at === 'string' ? v.at.slice(0, 100) : '',
      authors: Array.isArray(v.authors) ? v.authors.filter((n): n is string => typeof n === 'string').slice(0, 50).map((n) => n.slice(0, 200)) : [],
      chars: typeof v.chars === 'number' && Number.isFinite(v.chars) ? v.chars : 0,
      restore: v.restore === true,
    });
  }
  return { versions, current: Number.isInteger(a.current) ? (a.current as number) : null };
}

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

// A formatter is costly to make and cheap to use: one of each kind per locale.
const formatters = new Map<string, { time: Intl.DateTimeFormat; day: Intl.DateTimeFormat }>();
function formattersFor(locale?: string) {
  const key = locale ?? '';
  let f = formatters.get(key);
  if (!f) {
    f = {
      time: new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit' }),
      day: new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric' }),
    };
    formatters.set(key, f);
  }
  return f;
}

export function versionTimeLabel(at: string, now: Date = new Date(), locale?: string): string {
  const when = new Date(at);
  if (Number.isNaN(when.getTime())) return '';
  const f = formattersFor(locale);
  const time = f.time.format(when);
  if (sameLocalDay(when, now)) return time;
  return `${f.day.format(when)}, ${time}`;
}

export function versionAuthorsLine(v: VersionEntry, locale?: string): string {
  const names = v.authors.join(', ');
  if (v.restore || !(v.chars > 0)) return names;
  const chars = `${v.chars.toLocaleString(locale)} chars`;
  return names ? `${names} · ${chars}` : chars;
}
