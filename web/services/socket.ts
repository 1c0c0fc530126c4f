import { apiOrigin } from './config';

export function syncSocketUrl(sessionId: string): string {
  return apiOrigin.replace(/^http/, 'ws') + '/sync?session=' + encodeURIComponent(sessionId);
}
