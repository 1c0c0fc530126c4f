import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError, apiPath, apiRequest, shellFailure } from './api';
import { apiOrigin } from './config';
import { setToken } from './token';
import { syncSocketUrl } from './socket';

function withBridge(invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const mock = vi.fn(invoke);
  window.__MIREL__ = { core: { invoke: mock }, event: { listen: vi.fn() } } as never;
  return mock;
}

afterEach(() => {
  delete window.__MIREL__;
  vi.unstubAllGlobals();
  setToken(undefined);
});

describe('shell rejections', () => {
  it.each([
    ['session state poisoned', Error, 'session state poisoned', undefined],
    ['{"__mirel_error":true,"status":403,"body":{"error":"forbidden"}}', ApiError, 'API 403', 403],
    ['{"__mirel_error":true,"status":"403","body":{}}', Error, '{"__mirel_error":true,"status":"403","body":{}}', undefined],
    ['{"__mirel_error":false,"status":500}', Error, '{"__mirel_error":false,"status":500}', undefined],
    ['null', Error, 'null', undefined],
  ])('%s', (text, type, message, status) => {
    const error = shellFailure(text);
    expect(error).toBeInstanceOf(type);
    expect(error.message).toBe(message);
    expect(error instanceof ApiError).toBe(status !== undefined);
    if (error instanceof ApiError) {
      expect(error.status).toBe(status);
      expect(error.body).toEqual({ error: 'forbidden' });
      expect(error.code).toBe('forbidden');
    }
  });

  it('passes error objects through and stringifies anything else', () => {
    const original = new TypeError('boom');
    expect(shellFailure(original)).toBe(original);
    expect(shellFailure(42).message).toBe('42');
  });

  it('desktop requests go through api_call with a null body when none is given', async () => {
    const invoke = withBridge(async () => ({ ok: 1 }));
    expect(await apiRequest('/me')).toEqual({ ok: 1 });
    await apiRequest('/x', { method: 'POST', body: { a: 1 } });
    expect(invoke.mock.calls).toEqual([
      ['api_call', { method: 'GET', path: '/me', body: null }],
      ['api_call', { method: 'POST', path: '/x', body: { a: 1 } }],
    ]);
  });

  it('desktop rejections become ApiError', async () => {
    withBridge(() => Promise.reject('{"__mirel_error":true,"status":401,"body":{"error":"unauthorized"}}'));
    await expect(apiRequest('/me')).rejects.toMatchObject({ status: 401, message: 'API 401' });
  });
});

describe('browser requests', () => {
  function stubFetch(status: number, text: string) {
    const fetchMock = vi.fn(async () => new Response(text, { status }));
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  }

  it('sends {} for a null body, nothing without one, and the bearer token', async () => {
    const fetchMock = stubFetch(200, '{"ok":true}');
    setToken('tok');
    await apiRequest('/a', { method: 'POST', body: null });
    await apiRequest('/b');
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe(apiOrigin + '/a');
    expect(init.body).toBe('{}');
    expect(init.headers).toEqual({ 'content-type': 'application/json', authorization: 'Bearer tok' });
    expect((fetchMock.mock.calls[1] as unknown as [string, RequestInit])[1].body).toBeUndefined();
  });

  it('an empty token sends no authorization header', async () => {
    const fetchMock = stubFetch(200, '{}');
    setToken('');
    await apiRequest('/a');
    expect((fetchMock.mock.calls[0] as unknown as [string, RequestInit])[1].headers).toEqual({
      'content-type': 'application/json',
    });
  });

  it('an answer that is not JSON reads as an empty object', async () => {
    stubFetch(200, 'not json');
    expect(await apiRequest('/a')).toEqual({});
    stubFetch(502, '<html>bad gateway</html>');
    const error = (await apiRequest('/a').catch((e) => e)) as ApiError;
    expect(error).toBeInstanceOf(ApiError);
    expect(error.status).toBe(502);
    expect(error.body).toEqual({});
  });

  it('a failed fetch throws its own error', async () => {
    const failure = new TypeError('Failed to fetch');
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(failure)));
    await expect(apiRequest('/a')).rejects.toBe(failure);
  });
});

describe('addresses', () => {
  it('encodes path segments', () => {
    expect(apiPath`/documents/${'a/b?c'}/review`).toBe('/documents/a%2Fb%3Fc/review');
  });

  it('socket address encodes the session id and swaps the scheme', () => {
    expect(syncSocketUrl('a/b?c')).toBe(apiOrigin.replace(/^http/, 'ws') + '/sync?session=a%2Fb%3Fc');
    expect('https://api.example'.replace(/^http/, 'ws')).toBe('wss://api.example');
  });
});
