// A desktop-mode stand-in for the shell in a Playwright page: the page's
// window.__MIREL__ commands run here, in Node, the way the shell runs them
// (desktop client header, captured session keys, HMAC signing, one socket).
import { createHmac } from 'node:crypto';
import WebSocket from 'ws';

export async function installStubBridge(page, { apiUrl, token, onFrameSent = () => {} }) {
  const keys = new Map();
  let generation = 0;
  let socket = null;
  const log = [];

  const emit = (event, payload) =>
    page.evaluate(([e, p]) => window.__mirelEmit?.(e, p), [event, payload]).catch(() => {});

  const commands = {
    async api_call({ method, path, body }) {
      const res = await fetch(apiUrl + path, {
        method,
        headers: { 'content-type': 'application/json', 'x-mirel-client': 'desktop', authorization: `Bearer ${token}` },
        body: method === 'GET' ? undefined : JSON.stringify(body ?? {}),
      });
      let json = {};
      try {
        json = await res.json();
      } catch {}
      if (!res.ok) throw JSON.stringify({ __mirel_error: true, body: json, status: res.status });
      if (json && typeof json.sessionKey === 'string') {
        keys.set(json.sessionId, json.sessionKey);
        delete json.sessionKey;
      }
      return json;
    },
    async doc_connect({ url }) {
      socket?.close();
      const g = ++generation;
      const ws = new WebSocket(url);
      socket = ws;
      ws.on('open', () => g === generation && emit('sync:open', null));
      ws.on('message', (data) => g === generation && emit('sync:message', data.toString()));
      ws.on('close', () => g === generation && emit('sync:closed', null));
      ws.on('error', () => {});
      return g;
    },
    async doc_send({ text, generation: g }) {
      if (g !== generation || !socket || socket.readyState !== WebSocket.OPEN) throw 'sync socket closed';
      onFrameSent(text);
      socket.send(text);
      return null;
    },
    async doc_disconnect({ generation: g }) {
      if (g === generation) {
        socket?.close();
        socket = null;
      }
      return null;
    },
    async sign_envelope({ sessionId, payload }) {
      const key = keys.get(sessionId);
      if (!key) throw 'no signing key for this session';
      return createHmac('sha256', key).update(payload, 'utf8').digest('hex');
    },
    async log_line({ line }) {
      log.push(line);
      return null;
    },
  };

  await page.exposeBinding('__mirelInvoke', async (_src, cmd, args) => {
    const fn = commands[cmd];
    if (!fn) throw new Error(`unknown command ${cmd}`);
    return fn(args ?? {});
  });
  await page.addInitScript(() => {
    const handlers = new Map();
    window.__mirelEmit = (event, payload) => {
      for (const h of handlers.get(event) ?? []) h({ event, payload });
    };
    const bridge = {
      core: {
        invoke: (cmd, args) =>
          window.__mirelInvoke(cmd, args).catch((e) => Promise.reject(typeof e === 'string' ? e : String(e?.message ?? e).replace(/^Error: /, ''))),
      },
      event: {
        listen: async (name, handler) => {
          const list = handlers.get(name) ?? new Set();
          list.add(handler);
          handlers.set(name, list);
          return () => list.delete(handler);
        },
      },
    };
    Object.defineProperty(window, '__MIREL__', { value: Object.freeze(bridge), configurable: false });
  });
  return { keys, log, closeSocket: () => socket?.close() };
}
