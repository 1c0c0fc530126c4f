import { describe, expect, it } from 'vitest';
import { readVersions, versionAuthorsLine, versionTimeLabel } from './versions';
import type { VersionList } from './versions';

describe('version rows', () => {
  const now = new Date(2026, 2, 10, 15, 30);
  it('shows only the time for today, the month and day before that', () => {
    expect(versionTimeLabel(new Date(2026, 2, 10, 9, 5).toISOString(), now, 'en-US')).toBe('9:05 AM');
    expect(versionTimeLabel(new Date(2026, 2, 9, 23, 59).toISOString(), now, 'en-US')).toBe('Mar 9, 11:59 PM');
    expect(versionTimeLabel('not a time', now)).toBe('');
  });

  it.each([
    [{ authors: ['Wren Writer', 'Eddie Editor'], chars: 1234, restore: false }, 'Wren Writer, Eddie Editor · 1,234 chars'],
    [{ authors: ['Wren Writer'], chars: 1234, restore: true }, 'Wren Writer'],
    [{ authors: ['Wren Writer'], chars: 0, restore: false }, 'Wren Writer'],
    [{ authors: [], chars: 114, restore: false }, '114 chars'],
  ])('authors line %#', (v, want) => {
    expect(versionAuthorsLine({ version: 1, at: '', ...v }, 'en-US')).toBe(want);
  });

  const all = (list: VersionList) => Array.from({ length: list.length }, (_, i) => list.entry(i));

  it('reads the list defensively: no list is empty, bad rows drop out', () => {
    expect(all(readVersions({ current: 3 }).versions)).toEqual([]);
    expect(readVersions({ current: 3 }).current).toBe(3);
    const { versions } = readVersions({
      versions: [{ version: 2, at: 'x', authors: ['A', 7], chars: 'many', restore: 1 }, { version: -1 }, null, 'row', { version: 1.5 }, { version: 0, at: 'y'.repeat(300) }],
      current: 'latest',
    });
    expect(all(versions)).toEqual([
      { version: 2, at: 'x', authors: ['A'], chars: 0, restore: false },
      { version: 0, at: 'y'.repeat(100), authors: [], chars: 0, restore: false },
    ]);
    expect([versions.indexOf(0), versions.indexOf(2), versions.indexOf(1)]).toEqual([1, 0, -1]);
    expect(readVersions({ versions: [{ version: 1 }], current: 'latest' }).current).toBeNull();
  });

  it('keeps every version of a long history, the oldest too, and reads a row once', () => {
    const list = Array.from({ length: 12000 }, (_, i) => ({ version: 12000 - i - 1, at: '2026-03-10T09:00:00Z', authors: ['A'], chars: i, restore: false }));
    const { versions, current } = readVersions({ versions: list, current: 11999 });
    expect(versions).toHaveLength(12000);
    expect(versions.entry(11999).version).toBe(0);
    expect(versions.indexOf(0)).toBe(11999);
    expect(current).toBe(11999);
    // the same row twice is the same entry, so a drawn row is not drawn again
    expect(versions.entry(5)).toBe(versions.entry(5));
  });
});
