import { integrityAnswerSchema, replayAnswerSchema } from '@/contract';
import type { IntegrityAnswer } from '@/contract';
import { useLoad } from '@/hooks/useLoad';
import { apiPath, apiRequest } from '@/services/api';
import type { ReplayOp } from './replay';

export interface Analysis {
  integrity: IntegrityAnswer;
  ops: ReplayOp[];
}

export function analysisBase(docId: string | undefined, token: string | undefined): string {
  return token ? apiPath`/public/shares/${token}` : apiPath`/docs/${docId ?? ''}`;
}

// Both answers at once, once per base; an answer for an earlier base is dropped.
export async function loadAnalysis(base: string): Promise<Analysis> {
  const [integrity, replay] = await Promise.all([apiRequest(`${base}/integrity`), apiRequest(`${base}/replay`)]);
  return { integrity: integrityAnswerSchema.parse(integrity), ops: replayAnswerSchema.parse(replay).ops };
}

export function useAnalysis(base: string) {
  return useLoad(() => loadAnalysis(base), [base]);
}
