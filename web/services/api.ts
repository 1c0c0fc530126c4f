import { getBridge } from './bridge';
import { callShell } from './shell';
import { apiOrigin } from './config';
import { getToken } from './token';

// An account-API answer with a status outside 200-299.
export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;

  constructor(status: number, body: unknown) {
    super(`API ${status}`);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
  }

  // The lower-snake-case code of the body, if any.
  get code(): string | undefined {
    const code = (this.body as { error?: unknown } | null)?.error;
    return typeof code === 'string' ? code : undefined;
  }

  get serverMessage(): string | undefined {
    const message = (this.body as { message?: unknown } | null)?.message;
    return typeof message === 'string' ? message : undefined;
  }
}

export interface ApiOptions {
  method?: string;
  body?: unknown;
}

// Builds an API path with every interpolated value encoded as one path segment:
// apiPath`/documents/${id}/review`.
export function apiPath(strings: TemplateStringsArray, ...values: Array<string | number>): string {
  return strings.reduce((out, part, i) => out + part + (i < values.length ? encodeURIComponent(String(values[i])) : ''), '');
}

// Turns a rejection of the shell's api_call into the error the caller sees.
export function shellFailure(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') {
    try {
      const value = JSON.parse(reason) as { __mirel_error?: unknown; status?: unknown; body?: unknown } | null;
      if (value && typeof value === 'object' && value.__mirel_error === true && typeof value.status === 'number') {
        return new ApiError(value.status, value.body);
      }
    } catch {
      // not JSON: the text is the message
    }
    return new Error(reason);
  }
  return new Error(String(reason));
}

export async function apiRequest<T = unknown>(path: string, options: ApiOptions = {}): Promise<T> {
  const method = options.method ?? 'GET';
  const hasBody = 'body' in options && options.body !== undefined;
  const bridge = getBridge();
  if (bridge) {
    try {
      return (await callShell('api_call', { method, path, body: hasBody ? options.body : null }, bridge)) as T;
    } catch (reason) {
      throw shellFailure(reason);
    }
  }

  const headers: Record<string, string> = { 'content-type': 'application/json' };
  const token = getToken();
  if (token) headers.authorization = `Bearer ${token}`;
  const response = await fetch(apiOrigin + path, {
    method,
    headers,
    body: hasBody ? JSON.stringify(options.body ?? {}) : undefined,
  });
  let value: unknown;
  try {
    value = await response.json();
  } catch {
    value = {};
  }
  if (response.status < 200 || response.status > 299) throw new ApiError(response.status, value);
  return value as T;
}
