import { apiRequest } from '@/services/api';
import { useLoad } from '@/hooks/useLoad';
import { readReport, reportPath, type Report, type ReportQuery } from './report';

/**
 * Asks for the report once per query. Only the latest request's answer is
 * shown: a slower answer to an older query never replaces a newer one.
 */
export function useReport(query: ReportQuery) {
  const path = reportPath(query);
  const { data, error, loading } = useLoad<Report>(async () => readReport(await apiRequest(path)), [path]);
  return { report: data ?? null, loading, error: error === undefined ? null : 'Could not read the report.' };
}
