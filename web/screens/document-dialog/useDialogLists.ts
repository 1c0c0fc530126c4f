import { useState } from 'react';
import { defaultLanguage } from '@/contract';
import { useLatestRequest } from '@/hooks/useLatestRequest';
import { apiPath, apiRequest } from '@/services/api';

export interface DialogLabel {
  id: string;
  name: string;
  color: string;
}
export interface DialogMember {
  userId: string;
  name: string;
  role: string;
}
export interface Language {
  code: string;
  name: string;
}

const FALLBACK_LANGUAGES: Language[] = [{ code: defaultLanguage, name: 'English (GB)' }];

function listOf<T>(value: unknown, key: string, ok: (item: Record<string, unknown>) => boolean): T[] | null {
  const list = value && typeof value === 'object' ? (value as Record<string, unknown>)[key] : undefined;
  return Array.isArray(list) ? (list.filter((x) => x && typeof x === 'object' && ok(x)) as T[]) : null;
}
const isLanguage = (l: Record<string, unknown>) => typeof l.code === 'string' && typeof l.name === 'string';
const isLabel = (l: Record<string, unknown>) => typeof l.id === 'string' && typeof l.name === 'string';
const isMember = (m: Record<string, unknown>) => typeof m.userId === 'string' && typeof m.name === 'string';

/** The checker's languages and the workspace's labels and members, asked for afresh at each opening. */
export function useDialogLists(workspaceId: string) {
  const [languages, setLanguages] = useState<Language[]>(FALLBACK_LANGUAGES);
  const [labels, setLabels] = useState<DialogLabel[]>([]);
  const [members, setMembers] = useState<DialogMember[]>([]);
  const begin = useLatestRequest();

  const load = () => {
    // The three lists come back on their own; only this opening's answers count.
    const isLatest = begin();
    const ws = apiPath`/workspaces/${workspaceId}`;
    setLanguages(FALLBACK_LANGUAGES);
    setLabels([]);
    setMembers([]);
    apiRequest('/lint/languages').then(
      (a) => isLatest() && setLanguages(listOf<Language>(a, 'languages', isLanguage)?.length ? listOf<Language>(a, 'languages', isLanguage)! : FALLBACK_LANGUAGES),
      () => isLatest() && setLanguages(FALLBACK_LANGUAGES),
    );
    apiRequest(`${ws}/labels`).then(
      (a) => isLatest() && setLabels(listOf<DialogLabel>(a, 'labels', isLabel) ?? []),
      () => undefined,
    );
    apiRequest(`${ws}/members`).then(
      (a) => isLatest() && setMembers(listOf<DialogMember>(a, 'members', isMember) ?? []),
      () => undefined,
    );
  };

  return { languages, labels, members, load };
}
