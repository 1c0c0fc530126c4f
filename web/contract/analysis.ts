import { z } from 'zod';

// What the account API answers about how a document was written, and about its
// public share and export. Lists and texts are bounded: the answers are read
// before anything is drawn from them.
const count = z.number().finite();
const stamp = z.string().max(64);
const label = z.string().max(2000);

export const replayLimits = { ops: 100_000, stepsPerOp: 1000 } as const;

export const workFiguresSchema = z.object({
  wordsFinal: count,
  charsFinal: count,
  wordsTyped: count,
  charsTyped: count,
  firstActivityAt: stamp.nullish(),
  lastActivityAt: stamp.nullish(),
  elapsedMs: count,
  activeMs: count,
  effectiveWpm: count.nullable(),
  sessions: count,
  revisionRatio: count.nullable(),
  deletions: count,
  internalMoves: count,
  internalMoveChars: count,
  blockedPastes: count,
  timeline: z.array(z.object({ at: stamp, words: count, chars: count })).max(10_000),
  nonKeyboardOps: z.array(z.object({ src: z.string().max(100), count, chars: count })).max(100),
  sessionBreakdown: z.array(z.object({ startedAt: stamp, activeMs: count, words: count, chars: count })).max(10_000),
});
export type WorkFigures = z.infer<typeof workFiguresSchema>;

export const integrityReportSchema = z.object({
  score: count.nullable(),
  confidence: z.string().max(100),
  summary: label,
  characters: count,
  edits: count,
  signals: z.array(z.object({ key: z.string().max(100), label: z.string().max(200), score: count.nullable() })).max(100),
});
export type IntegrityReportData = z.infer<typeof integrityReportSchema>;

export const integrityAnswerSchema = z.object({
  title: z.string().max(1000),
  work: workFiguresSchema,
  report: integrityReportSchema.nullish(),
  authors: z
    .array(z.object({ authorId: z.string().max(200), name: z.string().max(300), work: workFiguresSchema, report: integrityReportSchema }))
    .max(1000),
});
export type IntegrityAnswer = z.infer<typeof integrityAnswerSchema>;

export const replayAnswerSchema = z.object({
  ops: z
    .array(
      z.object({
        authorId: z.string().max(200),
        steps: z.array(z.unknown()).max(replayLimits.stepsPerOp),
        receivedAt: stamp,
        meta: z.object({ src: z.string().max(100).optional(), keyCount: count.optional(), charDelta: count.optional() }).passthrough(),
      }),
    )
    .max(replayLimits.ops),
});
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

export const publicShareSchema = z.object({
  title: z.string().max(1000),
  doc: z.unknown(),
  includeAnalysis: z.boolean(),
  allowExport: z.boolean(),
});
export type PublicShare = z.infer<typeof publicShareSchema>;
