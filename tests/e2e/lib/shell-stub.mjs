// The one stand-in for the shell in Node, for browser tests and benchmarks:
// the page's window.__MIREL__ commands run here the way the shell runs them.
// api_call goes to the fake API with "x-mirel-client: desktop" and keeps the
// tokens and signing keys out of the page; sign_envelope signs with the
// captured key; with sockets on, one WebSocket per doc_connect whose frames
// and closing reach the page as sync:* events, superseded generations
// dropped. Error texts are the shell's own. Clipboard writes are refused
// outside the handling of a click or key, as the shell's web view refuses them.
//
//   const shell = new ShellStub(apiUrl, { sockets: true });
//   await installShellStub(page, shell);      // before the page loads
//   shell.calls   // [{cmd, args}] every command but doc_send
//   shell.sent    // the texts doc_send sent
//   shell.log     // the lines log_line wrote
//   shell.opened  // addresses handed to the system's browser (window.open, target=_blank)
import crypto from 'node:crypto';
import WebSocket from 'ws';

const openSockets = new Set();

// Closes every socket the stubs opened, so the test process can end.
export function closeStubSockets() {
  for (const ws of openSockets) ws.terminate();
  openSockets.clear();
}

export class ShellStub {
  constructor(apiUrl, { sockets = false, accessToken = null, onFrameSent = () => {} } = {}) {
    this.apiUrl = apiUrl;
    this.sockets = sockets;
    this.accessToken = accessToken;
    this.onFrameSent = onFrameSent;
    this.calls = [];
    this.sent = [];
    this.log = [];
    this.keys = new Map();
    this.generation = 0;
    this.socket = null;
    // Delivers an app event into the page; set by installShellStub.
    this.emit = async () => {};
  }

  async invoke(cmd, args = {}) {
    if (cmd !== 'doc_send') this.calls.push({ cmd, args });
    switch (cmd) {
      case 'api_call':
        return this.apiCall(args);
      case 'log_line':
        this.log.push(args.line);
        return null;
      case 'clear_session':
        this.accessToken = null;
        this.keys.clear();
        return null;
      case 'sign_envelope': {
        const key = this.keys.get(args.sessionId);
        if (!key) throw new Error('no signing key for that document session');
        return crypto.createHmac('sha256', Buffer.from(key, 'utf8')).update(args.payload, 'utf8').digest('hex');
      }
      case 'doc_connect':
        if (this.sockets) return this.connect(args);
        break;
      case 'doc_send':
        if (this.sockets) return this.send(args);
        break;
      case 'doc_disconnect':
        if (this.sockets) return this.disconnect(args);
        break;
    }
    throw new Error(`command ${cmd} not found`);
  }

  async apiCall({ method, path: p, body }) {
    if (typeof p !== 'string' || !p.startsWith('/')) throw new Error('invalid path: it must begin with "/"');
    // the shell's address parser refuses control characters in a path, NUL among them
    // eslint-disable-next-line no-control-regex -- the shell refuses these characters in a path
    if (/[\u0000-\u001f\u007f]/.test(p)) throw new Error('Bad path');
    const headers = { 'content-type': 'application/json', 'x-mirel-client': 'desktop' };
    if (this.accessToken) headers.authorization = `Bearer ${this.accessToken}`;
    const sendsBody = body !== null && body !== undefined && method !== 'GET';
    const res = await fetch(this.apiUrl + p, { method, headers, body: sendsBody ? JSON.stringify(body) : undefined });
    const text = await res.text();
    let value;
    try {
      value = text ? JSON.parse(text) : {};
    } catch {
      value = {};
    }
    if (!res.ok) throw new Error(JSON.stringify({ __mirel_error: true, body: value, status: res.status }));
    if (value && typeof value === 'object') {
      if (typeof value.accessToken === 'string') this.accessToken = value.accessToken;
      delete value.accessToken;
      delete value.refreshToken;
      if (typeof value.sessionKey === 'string' && typeof value.sessionId === 'string') this.keys.set(value.sessionId, value.sessionKey);
      delete value.sessionKey;
    }
    return value;
  }

  connect({ url }) {
    this.socket?.close();
    const g = ++this.generation;
    // As the shell: only the account API's origin (ws for http, wss for https), with no user part.
    let address;
    try {
      address = new URL(url);
    } catch {
      throw new Error('sync connect failed: invalid socket address: Malformed input to a URL function');
    }
    if (address.protocol !== 'ws:' && address.protocol !== 'wss:') throw new Error('sync connect failed: invalid socket address: the scheme must be ws or wss');
    if (address.username || address.password) throw new Error('sync connect failed: the socket address must not carry a user name or password');
    if (address.origin !== new URL(this.apiUrl).origin.replace(/^http/, 'ws')) throw new Error("sync connect failed: the socket address must be on the account API's origin");
    const ws = new WebSocket(url);
    openSockets.add(ws);
    this.socket = ws;
    const current = () => g === this.generation;
    const emit = (event, payload) => current() && this.emit(event, payload).catch(() => {});
    ws.on('open', () => emit('sync:open', null));
    ws.on('message', (data) => emit('sync:message', data.toString()));
    ws.on('close', () => {
      openSockets.delete(ws);
      emit('sync:closed', null);
    });
    ws.on('error', () => {});
    return g;
  }

  send({ text, generation }) {
    if (generation !== this.generation || this.socket?.readyState !== WebSocket.OPEN) throw new Error('sync socket closed');
    this.sent.push(text);
    this.onFrameSent(text);
    this.socket.send(text);
    return null;
  }

  disconnect({ generation }) {
    if (generation === this.generation) {
      this.socket?.close();
      this.socket = null;
    }
    return null;
  }

  // Closes the current socket, as a dropped connection would.
  closeSocket() {
    this.socket?.close();
  }
}

// Runs in the page before its script: a frozen bridge that forwards to Node.
function bridgeScript() {
  const listeners = new Map();
  Object.defineProperty(window, '__mirelEmit', {
    value: (event, payload) => {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
  });
  const bridge = Object.freeze({
    core: Object.freeze({
      invoke: (cmd, args) =>
        window.__mirelShell(cmd, args ?? {}).then((answer) => (answer.err !== undefined ? Promise.reject(answer.err) : answer.ok)),
    }),
    event: Object.freeze({
      listen: (name, handler) => {
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(handler);
        return Promise.resolve(() => listeners.get(name)?.delete(handler));
      },
    }),
  });
  Object.defineProperty(window, '__MIREL__', { value: bridge, writable: false, configurable: false });

  // The shell's web view takes a clipboard write only while the user's click
  // or key is being handled, not after the page has awaited something since.
  const clipboard = navigator.clipboard;
  const gestures = new Set(['click', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'keydown', 'keyup', 'copy', 'cut']);
  for (const name of ['write', 'writeText']) {
    const own = clipboard?.[name]?.bind(clipboard);
    if (!own) continue;
    Object.defineProperty(clipboard, name, {
      configurable: true,
      value: (...args) => {
        const event = window.event;
        if (!event?.isTrusted || !gestures.has(event.type)) {
          return Promise.reject(new DOMException('The request is not allowed by the user agent or the platform in the current context.', 'NotAllowedError'));
        }
        return own(...args);
      },
    });
  }
}

// Puts the stub behind a Playwright page's bridge; call before the page loads.
export async function installShellStub(page, shell) {
  shell.emit = (event, payload) => page.evaluate(([e, p]) => window.__mirelEmit(e, p), [event, payload]);
  await page.exposeFunction('__mirelShell', async (cmd, args) => {
    try {
      return { ok: (await shell.invoke(cmd, args)) ?? null };
    } catch (e) {
      return { err: e instanceof Error ? e.message : String(e) };
    }
  });
  await page.addInitScript(bridgeScript);
  // New windows as the shell treats them: an absolute http(s) address goes to
  // the system's browser (here: recorded in shell.opened) and no view of the
  // app ever opens; anything else is refused (recorded in shell.refused).
  // Nothing of it leaves the machine.
  shell.opened = [];
  shell.refused = [];
  // Addresses off this machine are never reached; new windows are the only pages to ask for them.
  const blocked = [];
  await page.context().route(
    (url) => !['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname) && /^(https?|wss?):$/.test(url.protocol),
    (route) => {
      if (route.request().isNavigationRequest()) blocked.push(route.request().url());
      return route.abort();
    },
  );
  page.on('popup', (popup) => {
    const shown = popup.mainFrame().url();
    const url = shown.startsWith('chrome-error:') ? blocked.shift() ?? shown : shown;
    let web = false;
    try {
      web = ['http:', 'https:'].includes(new URL(url).protocol);
    } catch {
      // not an address at all
    }
    (web ? shell.opened : shell.refused).push(url);
    popup.close().catch(() => {});
  });
  return shell;
}

// The benchmarks' form: a signed-in stub with sockets on, behind the page.
export async function installStubBridge(page, { apiUrl, token, onFrameSent }) {
  const shell = await installShellStub(page, new ShellStub(apiUrl, { sockets: true, accessToken: token, onFrameSent }));
  return { keys: shell.keys, log: shell.log, closeSocket: () => shell.closeSocket() };
}

// Turns on the socket commands of a browser rig's desktop page.
export function addSocketCommands(app) {
  app.shell.sockets = true;
  return { sent: app.shell.sent };
}
