import { z } from 'zod';
import { textLimits } from './limits';

export const targetWordsSchema = z
  .object({
    min: z.number().int().min(0).max(100000),
    max: z.number().int().min(1).max(100000),
  })
  .refine((t) => t.max >= t.min, { message: 'max must not be below min', path: ['max'] });
export type TargetWords = z.infer<typeof targetWordsSchema>;

// A rich-text summary: only its type is checked.
export const richSummarySchema = z.object({ type: z.literal('doc') }).passthrough();
export const summarySchema = z.union([z.string().max(20000), richSummarySchema]);
export type Summary = z.infer<typeof summarySchema>;

const briefFields = {
  summary: summarySchema.default(''),
  targetWords: targetWordsSchema.optional(),
  contentType: z.string().max(120).optional(),
  tone: z.string().max(120).optional(),
  keywords: z.array(z.string().max(120)).max(50).default([]),
  references: z.array(z.string().trim().max(textLimits.reference)).max(50).default([]),
  outline: z.string().max(10000).optional(),
};

export const briefSchema = z.object(briefFields);
export type Brief = z.infer<typeof briefSchema>;

// The brief inside a new document: every field optional but the target, and no defaults.
export const documentBriefSchema = z.object({
  summary: summarySchema.optional(),
  targetWords: targetWordsSchema,
  contentType: briefFields.contentType,
  tone: briefFields.tone,
  keywords: z.array(z.string().max(120)).max(50).optional(),
  references: z.array(z.string().trim().max(textLimits.reference)).max(50).optional(),
  outline: briefFields.outline,
});

export interface DocNode {
  type: string;
  content?: DocNode[];
  text?: string;
  [key: string]: unknown;
}

function isDocObject(value: unknown): value is DocNode {
  return typeof value === 'object' && value !== null && (value as { type?: unknown }).type === 'doc';
}

export function summaryToDoc(summary: unknown): DocNode {
  if (isDocObject(summary)) return summary;
  const text = (typeof summary === 'string' ? summary : '').trim();
  if (!text) return { type: 'doc', content: [{ type: 'paragraph' }] };
  return {
    type: 'doc',
    content: text.split(/(?:\r?\n){2,}/).map((piece) => ({ type: 'paragraph', content: [{ type: 'text', text: piece }] })),
  };
}

function collectText(node: unknown): string {
  if (typeof node !== 'object' || node === null) return '';
  const n = node as DocNode;
  let out = n.type === 'text' && typeof n.text === 'string' ? n.text : '';
  if (Array.isArray(n.content)) for (const child of n.content) out += collectText(child);
  return out;
}

export function isBlankSummary(summary: unknown): boolean {
  return collectText(summaryToDoc(summary)).trim() === '';
}

export function formatTargetWords(value: unknown): string | undefined {
  const format = (n: number) => n.toLocaleString();
  if (typeof value === 'number') return Number.isFinite(value) ? format(value) : undefined;
  if (typeof value === 'object' && value !== null) {
    const { min, max } = value as { min?: unknown; max?: unknown };
    if (typeof min === 'number' && typeof max === 'number') {
      return min === max ? format(min) : `${format(min)}-${format(max)}`;
    }
  }
  return undefined;
}
