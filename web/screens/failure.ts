// What a failed account-API request tells a screen: whether an answer came,
// and its `error` code and `message`.
import { ApiError } from '@/services/api';

export interface FailureInfo {
  /** An answer came from the server (the request failed with an API error). */
  answered: boolean;
  code: string | undefined;
  message: string | undefined;
}

/** Reads the code and message of a failed request, whatever kind of error it is. */
export function describeFailure(err: unknown): FailureInfo {
  if (err instanceof ApiError) {
    const body = err.body;
    const b = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
    return {
      answered: true,
      code: typeof b.error === 'string' ? b.error : undefined,
      message: typeof b.message === 'string' && b.message !== '' ? b.message : undefined,
    };
  }
  return { answered: false, code: undefined, message: undefined };
}
