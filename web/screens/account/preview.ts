// What closing the account would do, as the dialog words it, and reading the
// account answers (outside input: plain, bounded texts only).

export interface Business {
  name: string;
  billingPhone: string | null;
  billingAddress: string | null;
  taxId: string | null;
  billingEmail: string;
}

export interface DeletionPreview {
  deleted: Array<{ id: string; name: string; documents: number }>;
  kept: Array<{ id: string; name: string; admins: string[] }>;
}

export interface BusinessForm {
  name: string;
  billingPhone: string;
  billingAddress: string;
  taxId: string;
}

const MAX_ITEMS = 1000;
type Loose = Record<string, unknown>;
const obj = (v: unknown): Loose => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Loose) : {});
const text = (v: unknown, max: number): string | null => (typeof v === 'string' ? v.slice(0, max) : null);
const items = (v: unknown): Loose[] => (Array.isArray(v) ? v.slice(0, MAX_ITEMS).map(obj) : []);
const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

export function readBusiness(answer: unknown): Business {
  const b = obj(obj(answer).business);
  return {
    name: text(b.name, 200) ?? '',
    billingPhone: text(b.billingPhone, 40),
    billingAddress: text(b.billingAddress, 2000),
    taxId: text(b.taxId, 60),
    billingEmail: text(b.billingEmail, 320) ?? '',
  };
}

export function readPreview(answer: unknown): DeletionPreview {
  const a = obj(answer);
  return {
    deleted: items(a.deleted).map((w) => ({ id: text(w.id, 100) ?? '', name: text(w.name, 200) ?? '', documents: count(w.documents) })),
    kept: items(a.kept).map((w) => ({
      id: text(w.id, 100) ?? '',
      name: text(w.name, 200) ?? '',
      admins: (Array.isArray(w.admins) ? w.admins.slice(0, MAX_ITEMS) : []).map((n) => text(n, 200) ?? ''),
    })),
  };
}

export const formFrom = (b: Business): BusinessForm => ({
  name: b.name,
  billingPhone: b.billingPhone ?? '',
  billingAddress: b.billingAddress ?? '',
  taxId: b.taxId ?? '',
});

const orNull = (v: string) => {
  const t = v.trim();
  return t === '' ? null : t;
};

/** The PATCH body: every field trimmed, a blank one sent as null. */
export const updateBody = (f: BusinessForm) => ({
  name: f.name.trim(),
  billingPhone: orNull(f.billingPhone),
  billingAddress: orNull(f.billingAddress),
  taxId: orNull(f.taxId),
});

const workspaces = (n: number) => `${n} ${n === 1 ? 'workspace' : 'workspaces'}`;

export const deletedHeading = (n: number) => `${workspaces(n)} would be deleted permanently - no admin would be left`;
export const documentCount = (n: number) => `${n} ${n === 1 ? 'document' : 'documents'}`;
export const keepAdvice = (n: number) =>
  `To keep ${n === 1 ? 'it' : 'any of them'}, make somebody else an admin there first. A workspace with another admin is handed over instead of deleted.`;
export const keptHeading = (n: number) => `${workspaces(n)} would carry on without you`;
export const takesOver = (admins: string[]) => `${admins.length === 1 ? admins[0] : `${admins.length} admins`} takes over`;
