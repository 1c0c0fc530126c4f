import { apiPath, apiRequest } from '@/services/api';

// The list is asked for by the click that opens the history, so that the shell
// fetches it while the page draws the panel; the panel takes that request as
// its first load.
let opening: { docId: string; answer: Promise<unknown> } | null = null;

export function askForVersionList(docId: string): Promise<unknown> {
  return apiRequest(apiPath`/docs/${docId}/versions`);
}

export function openingVersionList(docId: string): void {
  const answer = askForVersionList(docId);
  // its failure is the panel's to tell
  answer.catch(() => {});
  opening = { docId, answer };
}

// The request the history opened with, taken once; otherwise a new one.
export function versionListFor(docId: string): Promise<unknown> {
  const o = opening;
  opening = null;
  return o && o.docId === docId ? o.answer : askForVersionList(docId);
}

export function forgetOpeningVersionList(): void {
  opening = null;
}
