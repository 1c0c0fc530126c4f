import { z } from 'zod';

// Bounds on what the checker's answers may hold before any of it reaches the page.
const text = (max: number) => z.string().max(max);

export const lintKinds = ['spelling', 'grammar', 'style'] as const;

export const lintHitSchema = z.object({
  id: text(500),
  start: z.number().int().min(0),
  end: z.number().int().min(0),
  kind: z.enum(lintKinds),
  message: text(2000),
  suggestions: z.array(text(500)).max(20),
  text: text(2000),
});
export type LintFinding = z.infer<typeof lintHitSchema>;

export const lintIgnoreSchema = z.object({
  id: z.string().max(500).optional(),
  kind: z.enum(['word', 'rule']),
  value: text(2000),
});
export type LintIgnore = z.infer<typeof lintIgnoreSchema>;
