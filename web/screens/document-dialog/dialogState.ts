// The document dialog's fields, as pure functions: what it opens with, what it
// checks before saving, and the request bodies it sends.
import { assignSchema, defaultLanguage, documentCreateSchema, documentUpdateSchema, hasPermission, requestBody, type Summary } from '@/contract';
import { dayNumber, isoDay, minSelectableDay, parseDay, todayUtc, utcDayEnd, utcDayStart } from '@/services/days';

export const LENGTH_MIN = 100;
export const LENGTH_MAX = 5000;
export const LENGTH_STEP = 50;
export const DEFAULT_LENGTH: [number, number] = [600, 1000];

export interface Assignee {
  userId: string;
  name?: string;
  role?: string | null;
}

// The document as the list or the editor hands it over; every field may be missing or odd.
export interface EditableDocument {
  id: string;
  number?: number | null;
  title?: unknown;
  brief?: unknown;
  startAt?: unknown;
  dueAt?: unknown;
  language?: unknown;
  assignees?: unknown;
  labels?: unknown;
}

export interface DialogFields {
  title: string;
  language: string;
  summary: unknown;
  length: [number, number];
  references: string[];
  startDay: string;
  dueDay: string;
  writer: string;
  editor: string;
  writerAtOpening: string;
  editorAtOpening: string;
  labelIds: string[];
}

function assigneesOf(doc: EditableDocument | undefined): Assignee[] {
  const list = Array.isArray(doc?.assignees) ? doc!.assignees : [];
  return list.filter((a): a is Assignee => !!a && typeof a === 'object' && typeof (a as Assignee).userId === 'string');
}

const isWriter = (a: Assignee) => a.role == null || a.role === 'writer';

function lengthOf(brief: Record<string, unknown>): [number, number] {
  const t = brief.targetWords as { min?: unknown; max?: unknown } | undefined;
  const whole = (v: unknown) => typeof v === 'number' && Number.isInteger(v);
  const min = t && typeof t === 'object' && whole(t.min) ? (t.min as number) : DEFAULT_LENGTH[0];
  const max = t && typeof t === 'object' && whole(t.max) ? (t.max as number) : DEFAULT_LENGTH[1];
  return [min, max];
}

function storedDay(time: unknown): string {
  return typeof time === 'string' && parseDay(isoDay(time)) ? isoDay(time) : '';
}

export function openingFields(doc: EditableDocument | undefined, currentUserId: string, now: Date = new Date()): DialogFields {
  const brief = (doc?.brief && typeof doc.brief === 'object' ? doc.brief : {}) as Record<string, unknown>;
  const references = Array.isArray(brief.references)
    ? brief.references.map((r) => (typeof r === 'string' ? r : r == null ? '' : String(r))).filter((r) => r !== '')
    : [];
  const assignees = assigneesOf(doc);
  const writer = assignees.find(isWriter)?.userId ?? '';
  const docEditor = assignees.find((a) => a.role === 'editor')?.userId ?? '';
  const summary = brief.summary ?? '';
  return {
    title: typeof doc?.title === 'string' ? doc.title : '',
    language: typeof doc?.language === 'string' && doc.language ? doc.language : defaultLanguage,
    summary: typeof summary === 'string' || (typeof summary === 'object' && summary !== null) ? summary : '',
    length: lengthOf(brief),
    references: references.length ? references : [''],
    startDay: doc ? storedDay(doc.startAt) : todayUtc(now),
    dueDay: doc ? storedDay(doc.dueAt) : '',
    writer,
    writerAtOpening: writer,
    editor: doc ? docEditor : currentUserId,
    editorAtOpening: doc ? docEditor : '',
    labelIds: Array.isArray(doc?.labels)
      ? doc!.labels.map((l) => (l && typeof l === 'object' ? (l as { id?: unknown }).id : undefined)).filter((id): id is string => typeof id === 'string')
      : [],
  };
}

// The earliest days the two pickers offer.
export function dayBounds(storedStartDay: string, startDay: string, now: Date = new Date()): { startMin: string; dueMin: string } {
  const startMin = minSelectableDay(storedStartDay, now);
  const start = parseDay(startDay);
  const dueMin = start && dayNumber(start) > dayNumber(parseDay(startMin)!) ? startDay : startMin;
  return { startMin, dueMin };
}

// The first failed check, in the order the writer reads the form.
export function validate(f: DialogFields, creating: boolean): string | null {
  if (!f.title.trim()) return 'Give the document a title.';
  if (creating && !f.dueDay) return 'Give the document a deadline.';
  if (creating && !f.writer) return 'Choose who is writing it.';
  const start = parseDay(f.startDay);
  const due = parseDay(f.dueDay);
  if (start && due && dayNumber(due) < dayNumber(start)) return 'The deadline is before the start date.';
  return null;
}

export interface BriefBody {
  summary: Summary;
  targetWords: { min: number; max: number };
  references?: string[];
}

// `hadReferences`: the stored brief held links, so leaving none must be sent as an empty list.
export function briefBody(f: DialogFields, hadReferences: boolean): BriefBody {
  const references = f.references.map((r) => r.trim()).filter((r) => r !== '');
  // the brief editor's value: its text, or the document node it made
  const body: BriefBody = { summary: f.summary as Summary, targetWords: { min: f.length[0], max: f.length[1] } };
  if (references.length || hadReferences) body.references = references;
  return body;
}

const dayStart = (d: string) => (d ? utcDayStart(d) : null);
const dayEnd = (d: string) => (d ? utcDayEnd(d) : null);

// Sent once the fields are valid, so a deadline is there.
export function createBody(f: DialogFields, hadReferences = false) {
  return requestBody(documentCreateSchema, {
    title: f.title.trim(),
    brief: briefBody(f, hadReferences),
    startAt: dayStart(f.startDay),
    dueAt: dayEnd(f.dueDay) as string,
    language: f.language,
    ...(f.writer ? { writerId: f.writer } : {}),
    ...(f.editor ? { editorId: f.editor } : {}),
    labelIds: f.labelIds,
  });
}

export function updateBody(f: DialogFields, hadReferences: boolean) {
  return requestBody(documentUpdateSchema, {
    title: f.title.trim(),
    brief: briefBody(f, hadReferences),
    startAt: dayStart(f.startDay),
    dueAt: dayEnd(f.dueDay),
    language: f.language,
    labelIds: f.labelIds,
  });
}

// The assignment that follows a saved edit, or null when neither seat moved.
export function assignBody(f: DialogFields, viewerRole: string | null | undefined) {
  const body: { writerId?: string | null; editorId?: string } = {};
  if (f.writer !== f.writerAtOpening) body.writerId = f.writer || null;
  if (hasPermission(viewerRole, 'document.reassignEditor') && f.editor && f.editor !== f.editorAtOpening) body.editorId = f.editor;
  return Object.keys(body).length ? requestBody(assignSchema, body) : null;
}

export function hadStoredReferences(doc: EditableDocument | undefined): boolean {
  const brief = (doc?.brief && typeof doc.brief === 'object' ? doc.brief : {}) as Record<string, unknown>;
  return Array.isArray(brief.references) && brief.references.some((r) => typeof r === 'string' && r.trim() !== '');
}

export function lengthText(length: [number, number]): string {
  return `${length[0].toLocaleString()} - ${length[1].toLocaleString()} words`;
}
