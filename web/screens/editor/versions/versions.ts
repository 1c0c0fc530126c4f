export interface VersionEntry {
  version: number;
  at: string;
  authors: string[];
  chars: number;
  restore: boolean;
}

// The versions of a list answer, in its order. A history can hold tens of
// thousands: each row is checked for its number when the answer is read, and read
// in full only when it is drawn.
export interface VersionList {
  readonly length: number;
  entry(index: number): VersionEntry;
  // where the version with this number is, or -1
  indexOf(version: number): number;
}

type RawVersion = Record<string, unknown>;

const isVersionNumber = (n: unknown): n is number => Number.isInteger(n) && (n as number) >= 0;

function readEntry(v: RawVersion): VersionEntry {
  return {
    version: v.version as number,
    at: typeof v.at === 'string' ? v.at.slice(0, 100) : '',
    authors: Array.isArray(v.authors) ? v.authors.filter((n): n is string => typeof n === 'string').slice(0, 50).map((n) => n.slice(0, 200)) : [],
    chars: typeof v.chars === 'number' && Number.isFinite(v.chars) ? v.chars : 0,
    restore: v.restore === true,
  };
}

function versionList(rows: RawVersion[]): VersionList {
  const read = new Map<number, VersionEntry>();
  return {
    length: rows.length,
    entry(index) {
      let e = read.get(index);
      if (!e) {
        e = readEntry(rows[index]);
        read.set(index, e);
      }
      return e;
    },
    indexOf(version) {
      return rows.findIndex((r) => r.version === version);
    },
  };
}

export const noVersions: VersionList = versionList([]);

// The list answer read defensively; an absent list counts as empty and a row
// that is no object or has no version number drops out. Every version is kept:
// the panel draws only the rows in view.
export function readVersions(answer: unknown): { versions: VersionList; current: number | null } {
  const a = (answer ?? {}) as { versions?: unknown; current?: unknown };
  const list: unknown[] = Array.isArray(a.versions) ? a.versions : [];
  let rows = list as RawVersion[];
  // the rows themselves when all of them are sound, as a server's are
  const bad = list.findIndex((raw) => !raw || typeof raw !== 'object' || !isVersionNumber((raw as RawVersion).version));
  if (bad >= 0) rows = list.filter((raw): raw is RawVersion => !!raw && typeof raw === 'object' && isVersionNumber((raw as RawVersion).version));
  return { versions: versionList(rows), current: Number.isInteger(a.current) ? (a.current as number) : null };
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
