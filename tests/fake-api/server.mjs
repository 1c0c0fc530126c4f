// The fake account API: HTTP on node:http, the document socket on ws.
// Run directly (PORT, default 8787) or start in-process with startFakeApi().
import http from 'node:http';
import { fileURLToPath } from 'node:url';
import { Store, ApiFail } from './store.mjs';
import { attachSync } from './sync.mjs';
import authRoutes from './routes/auth.mjs';
import workspaceRoutes from './routes/workspaces.mjs';
import documentRoutes from './routes/documents.mjs';
import docRoutes from './routes/docs.mjs';
import notificationRoutes from './routes/notifications.mjs';
import controlRoutes from './routes/control.mjs';
import analysisRoutes from './routes/analysis.mjs';
import businessRoutes from './routes/business.mjs';
import reportRoutes from './routes/reports.mjs';
import versionRoutes from './routes/versions.mjs';
import commentRoutes from './routes/comments.mjs';
import imageRoutes from './routes/images.mjs';
import checkRoutes from './routes/check.mjs';
import shareRoutes from './routes/share.mjs';
import exportRoutes from './routes/export.mjs';
import workspaceSettingsRoutes from './routes/workspace-settings.mjs';
import binRoutes from './routes/bin.mjs';

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, PATCH, PUT, DELETE, OPTIONS',
  'access-control-allow-headers': 'Authorization, Content-Type, x-mirel-client',
  'access-control-max-age': '600',
};

function compile(method, pattern, handler, opts = {}) {
  const names = [];
  const source = pattern.replace(/:([a-zA-Z]+)/g, (_, name) => {
    names.push(name);
    return '([^/]+)';
  });
  return { method, regex: new RegExp(`^${source}/?$`), names, handler, auth: opts.auth ?? true };
}

const routes = [...controlRoutes, ...authRoutes, ...workspaceRoutes, ...documentRoutes, ...docRoutes, ...notificationRoutes, ...analysisRoutes, ...businessRoutes, ...reportRoutes, ...versionRoutes, ...commentRoutes, ...imageRoutes, ...checkRoutes, ...shareRoutes, ...exportRoutes, ...workspaceSettingsRoutes, ...binRoutes].map((r) => compile(...r));

function send(res, status, body) {
  const text = body === undefined ? '' : JSON.stringify(body);
  res.writeHead(status, { ...CORS, 'content-type': 'application/json; charset=utf-8', 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', () => resolve(''));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The bearer token's user; 401 for a missing, unknown or expired token.
function authenticate(store, headers) {
  const m = /^Bearer\s+(.+)$/i.exec(headers.authorization ?? '');
  if (!m) throw new ApiFail(401, 'unauthorized', 'Sign in first.');
  const t = store.tokens.get(m[1].trim());
  if (!t) throw new ApiFail(401, 'unauthorized', 'That session is not known.');
  if (t.expired) throw new ApiFail(401, 'token_expired', 'The session has expired.');
  const user = store.user(t.userId);
  if (!user) throw new ApiFail(401, 'unauthorized', 'That session is not known.');
  return user;
}

function ruleMatches(rule, method, path) {
  if (rule.kind !== 'http') return false;
  if (rule.method && rule.method.toUpperCase() !== method) return false;
  if (rule.path.endsWith('*')) return path.startsWith(rule.path.slice(0, -1));
  return rule.path === path;
}

async function handle(store, req, res) {
  const url = new URL(req.url, 'http://127.0.0.1');
  const method = req.method.toUpperCase();
  const path = url.pathname;
  if (method === 'OPTIONS') {
    res.writeHead(204, CORS);
    res.end();
    return;
  }
  const raw = await readBody(req);
  let body;
  let malformed = false;
  if (raw.trim()) {
    try {
      body = JSON.parse(raw);
    } catch {
      malformed = true;
    }
  }
  const control = path.startsWith('/__control/');
  if (!control) {
    store.logRequest({ at: Date.now(), method, path, query: url.search, headers: req.headers, body: malformed ? raw : body });
    const rule = store.takeRule((r) => ruleMatches(r, method, path));
    if (rule) {
      if (rule.gate) await rule.gate.opened;
      if (rule.delayMs) await sleep(rule.delayMs);
      if (rule.status) return send(res, rule.status, rule.body ?? {});
    }
  }
  if (malformed) return send(res, 400, { error: 'malformed', message: 'The body is not JSON.' });

  const ctx = {
    store,
    req,
    method,
    path,
    query: url.searchParams,
    body: body ?? {},
    headers: req.headers,
    desktop: String(req.headers['x-mirel-client'] ?? '').toLowerCase() === 'desktop',
  };
  let known = false;
  try {
    for (const r of routes) {
      const m = r.regex.exec(path);
      if (!m) continue;
      known = true;
      if (r.method !== method) continue;
      ctx.params = Object.fromEntries(r.names.map((n, i) => [n, decodeURIComponent(m[i + 1])]));
      if (r.auth) ctx.user = authenticate(store, req.headers);
      const out = await r.handler(ctx);
      if (out && out.__status) return send(res, out.__status, out.body);
      return send(res, 200, out ?? {});
    }
    if (known) return send(res, 405, { error: 'method_not_allowed', message: `${method} is not answered here.` });
    return send(res, 404, { error: 'not_found', message: `Nothing at ${path}.` });
  } catch (e) {
    if (e instanceof ApiFail) return send(res, e.status, e.body);
    if (e instanceof URIError) return send(res, 400, { error: 'malformed', message: 'The path is not properly encoded.' });
    console.error(e);
    return send(res, 500, { error: 'server_error', message: String(e?.message ?? e) });
  }
}

export async function startFakeApi({ port = 0, host = '127.0.0.1' } = {}) {
  const store = new Store();
  const server = http.createServer((req, res) => {
    handle(store, req, res).catch((e) => {
      console.error(e);
      if (!res.headersSent) send(res, 500, { error: 'server_error' });
    });
  });
  const sync = attachSync(server, store);
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const actual = server.address().port;
  return {
    store,
    port: actual,
    url: `http://${host}:${actual}`,
    async close() {
      sync.close();
      store.reset();
      server.closeAllConnections?.();
      await new Promise((r) => server.close(r));
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const api = await startFakeApi({ port: Number(process.env.PORT ?? 8787) });
  console.log(`fake account API listening on ${api.url}`);
  const stop = async () => {
    await api.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
