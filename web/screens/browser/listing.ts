// Pure pieces of the document list: the request path, merging pages, the
// header count and who is on a document.

export interface Label { id: string; name: string; color: string }
export interface Assignee { userId: string; name: string; role?: string | null }
export interface TargetWords { min: number; max: number }
export interface DocumentEntry {
  id: string;
  number: number | null;
  title: string;
  status: string;
  labels: Label[];
  assignees: Assignee[];
  brief?: { targetWords?: TargetWords | number | null } | null;
  startAt?: string | null;
  dueAt?: string | null;
  wordCount: number;
  openThreads: number;
}
export interface Member { userId: string; name: string; email: string; role: string }

export interface ListFilters {
  search: string;
  status: string;
  label: string;
  writer: string;
  editor: string;
}

export const ALL = 'all';
export const initialFilters: ListFilters = { search: '', status: ALL, label: ALL, writer: ALL, editor: ALL };

export function isFiltering(f: ListFilters): boolean {
  return f.search.trim() !== '' || f.status !== ALL || f.label !== ALL || f.writer !== ALL || f.editor !== ALL;
}

export function documentsPath(workspaceId: string, f: ListFilters, cursor?: string | null): string {
  const q = new URLSearchParams();
  const search = f.search.trim();
  if (search) q.set('q', search);
  if (f.status !== ALL) q.set('status', f.status);
  if (f.label !== ALL) q.set('label', f.label);
  if (f.writer !== ALL) q.set('writer', f.writer);
  if (f.editor !== ALL) q.set('editor', f.editor);
  if (cursor) q.set('cursor', cursor);
  const query = q.toString();
  return `/workspaces/${encodeURIComponent(workspaceId)}/documents${query ? `?${query}` : ''}`;
}

/** A fresh first page goes first; documents already shown beyond it keep their order. */
export function mergeFirstPage<T extends { id: string }>(shown: T[], firstPage: T[]): T[] {
  const onPage = new Set(firstPage.map((d) => d.id));
  return [...firstPage, ...shown.filter((d) => !onPage.has(d.id))];
}

/** Appends a further page, skipping documents that are already shown. */
export function appendPage<T extends { id: string }>(shown: T[], page: T[]): T[] {
  const seen = new Set(shown.map((d) => d.id));
  const added: T[] = [];
  for (const d of page) {
    if (seen.has(d.id)) continue;
    seen.add(d.id);
    added.push(d);
  }
  return [...shown, ...added];
}

export function countText(shown: number, total: number): string {
  if (shown < total) return `${shown} of ${total} documents`;
  return `${total} document${total === 1 ? '' : 's'}`;
}

export function writerOf(doc: Pick<DocumentEntry, 'assignees'>): Assignee | undefined {
  return doc.assignees.find((a) => a.role == null || a.role === 'writer');
}

export function editorOf(doc: Pick<DocumentEntry, 'assignees'>): Assignee | undefined {
  return doc.assignees.find((a) => a.role === 'editor');
}

export function writerTooltip(doc: Pick<DocumentEntry, 'assignees'>): string {
  const editor = editorOf(doc);
  if (editor) return `Edited by ${editor.name}`;
  const writer = writerOf(doc);
  if (writer) return `${writer.name} writes and edits it`;
  return 'Nobody is on this yet';
}

export function threadsCount(n: number): string {
  return n > 9 ? '9+' : String(n);
}

export function threadsTitle(n: number): string {
  return `${n} unresolved comment${n === 1 ? '' : 's'}`;
}
