// The fake account API of a test file that checks the fake itself: started on
// a free port before the file's tests, reset before each, stopped after them.
//
//   const api = useFakeApi();
//   const { status, body, headers } = await api.call('GET', '/me', { token });
//   const token = await api.signIn('writer@demo.mirel.test');
//   api.url   // its origin, once started
import { after, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeApi } from '../../fake-api/server.mjs';

export function useFakeApi() {
  let server = null;
  const api = {
    get url() {
      return server.url;
    },
    // One request: a JSON body, a bearer token, and the desktop's client header when asked.
    async call(method, p, { body, token, desktop = false, headers = {} } = {}) {
      const h = { 'content-type': 'application/json', ...headers };
      if (token) h.authorization = `Bearer ${token}`;
      if (desktop) h['x-mirel-client'] = 'desktop';
      const res = await fetch(server.url + p, { method, headers: h, body: body === undefined ? undefined : JSON.stringify(body) });
      const text = await res.text();
      return { status: res.status, body: text ? JSON.parse(text) : null, headers: res.headers };
    },
    // Signs one of the demo people in; the answer's access token.
    async signIn(email) {
      const r = await api.call('POST', '/auth/login', { body: { email, password: 'demo-password-1' } });
      assert.equal(r.status, 200);
      return r.body.accessToken;
    },
  };
  before(async () => {
    server = await startFakeApi({ port: 0 });
  });
  after(() => server?.close());
  beforeEach(() => api.call('POST', '/__control/reset'));
  return api;
}
