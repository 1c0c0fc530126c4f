import { z } from 'zod';

// What the account API answers about how a document was written, and about its
// public share and export. The analysis answers are read field by field: a
// figure of an unexpected type reads as unknown (null) and costs only itself,
// never the whole view. Lists and texts are bounded before anything is drawn.

export const replayLimits = { ops: 100_000, stepsPerOp: 1000 } as const;

// A count, a duration or a ratio; null when absent or not a finite number.
const figure = z.number().finite().nullable().catch(null);

// A text cut to its bound; anything else reads as the empty text.
const text = (max: number) => z.unknown().transform((v) => (typeof v === 'string' ? v.slice(0, max) : ''));

// A wire time, as milliseconds since the Unix epoch. The API sends the times
// named `at` as such numbers and others as ISO texts; both are read. null: none
// given (absent, null or empty); NaN: given but unreadable.
const wireTime = z.unknown().transform((v): number | null => {
  if (v === undefined || v === null || v === '') return null;
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  if (typeof v === 'string' && v.length <= 64) return Date.parse(v);
  return NaN;
});

// A list of at most `max` entries, keeping those that read; anything but an
// array reads as an empty list.
function list<T extends z.ZodTypeAny>(item: T, max: number) {
  return z.unknown().transform((v): z.output<T>[] => {
    if (!Array.isArray(v)) return [];
    const out: z.output<T>[] = [];
    for (const entry of v.slice(0, max)) {
      const read = item.safeParse(entry);
      if (read.success) out.push(read.data);
    }
    return out;
  });
}

// An object whose fields each read alone; anything but an object reads as {}.
function record<T extends z.ZodRawShape>(shape: T) {
  return z.preprocess((v) => (v !== null && typeof v === 'object' && !Array.isArray(v) ? v : {}), z.object(shape));
}

export const workFiguresSchema = record({
  wordsFinal: figure,
  charsFinal: figure,
  wordsTyped: figure,
  charsTyped: figure,
  firstActivityAt: wireTime,
  lastActivityAt: wireTime,
  elapsedMs: figure,
  activeMs: figure,
  effectiveWpm: figure,
  sessions: figure,
  revisionRatio: figure,
  deletions: figure,
  internalMoves: figure,
  internalMoveChars: figure,
  blockedPastes: figure,
  timeline: list(z.object({ at: wireTime, words: figure, chars: figure }), 10_000),
  nonKeyboardOps: list(z.object({ src: text(100), count: figure, chars: figure }), 100),
  sessionBreakdown: list(z.object({ startedAt: wireTime, activeMs: figure, words: figure, chars: figure }), 10_000),
});
export type WorkFigures = z.infer<typeof workFiguresSchema>;

export const integrityReportSchema = record({
  score: figure,
  confidence: text(100),
  summary: text(2000),
  characters: figure,
  edits: figure,
  signals: list(z.object({ key: text(100), label: text(200), score: figure }), 100),
});
export type IntegrityReportData = z.infer<typeof integrityReportSchema>;

// An author is known by its id: an entry without one is left out.
const authorId = z.string().min(1).max(200);

export const integrityAnswerSchema = record({
  title: text(1000),
  work: workFiguresSchema,
  // absent, null or not an object: the document has no report of its own
  report: z.unknown().transform((v) => (v !== null && typeof v === 'object' && !Array.isArray(v) ? integrityReportSchema.parse(v) : null)),
  authors: list(z.object({ authorId, name: text(300), work: workFiguresSchema, report: integrityReportSchema }), 1000),
});
export type IntegrityAnswer = z.infer<typeof integrityAnswerSchema>;

export const replayOpSchema = z.object({
  authorId: text(200),
  // an operation of more steps than a replay takes shows none of them
  steps: z.array(z.unknown()).max(replayLimits.stepsPerOp).catch([]),
  receivedAt: wireTime,
  meta: record({ src: text(100), keyCount: figure, charDelta: figure }),
});
export type ReplayOp = z.infer<typeof replayOpSchema>;

export const replayAnswerSchema = record({ ops: list(replayOpSchema, replayLimits.ops) });
export type ReplayAnswer = z.infer<typeof replayAnswerSchema>;

export const shareSchema = z.object({ token: z.string().min(1).max(200), includeAnalysis: z.boolean(), allowExport: z.boolean() });
export type Share = z.infer<typeof shareSchema>;
export const shareAnswerSchema = z.object({ share: shareSchema.nullish() });

export const exportAnswerSchema = z.object({
  filename: z.string().min(1).max(300),
  mime: z.string().min(1).max(200),
  // standard Base64, at most about 75 MB of file
  data: z.string().max(100_000_000).regex(/^[A-Za-z0-9+/]*={0,2}$/),
});
export type ExportAnswer = z.infer<typeof exportAnswerSchema>;

// The public page needs the document; a switch that does not read is off.
export const publicShareSchema = z.object({
  title: text(1000),
  doc: z.unknown(),
  includeAnalysis: z.boolean().catch(false),
  allowExport: z.boolean().catch(false),
});
export type PublicShare = z.infer<typeof publicShareSchema>;
