// Test controls under /__control/: reset, the log, fault scripts and the
// server's view of documents and sessions. Never logged themselves.
import { ApiFail, DEFAULT_SETTINGS } from '../store.mjs';
import { closeSockets, publicHolder, broadcastHolder } from '../sync.mjs';
import { docFromText, readDocument } from '../schema.mjs';

// Rules that wait for the event they change; the rest act at once.
const WAITING = ['delay_acks', 'drop_acks', 'reject_ops', 'mute_heartbeats', 'refuse_refresh', 'refuse_socket'];

function times(v) {
  if (v === 'always') return 'always';
  const n = v === undefined ? 1 : Number(v);
  if (!Number.isInteger(n) || n < 1) throw new ApiFail(400, 'invalid', 'times is a whole number of at least 1, or "always".');
  return n;
}

function targets(store, { sessionId, docId }) {
  return [...store.sessions.values()].filter((s) => s.socket && (!sessionId || s.id === sessionId) && (!docId || s.docId === docId));
}

function runRule(store, rule) {
  const action = rule.action ?? 'answer';
  if (action === 'answer') {
    if (typeof rule.path !== 'string' || !rule.path.startsWith('/')) throw new ApiFail(400, 'invalid', 'An answer rule needs a path beginning with "/".');
    if (rule.status === undefined && rule.delayMs === undefined && rule.hold !== true) throw new ApiFail(400, 'invalid', 'An answer rule needs a status, a delayMs or hold.');
    const r = { kind: 'http', method: rule.method, path: rule.path, status: rule.status, body: rule.body, delayMs: rule.delayMs, hold: rule.hold === true, times: times(rule.times) };
    // held until the next release, which a request arriving after it passes at once
    if (r.hold) Object.defineProperty(r, 'gate', { value: store.gate() });
    store.rules.push(r);
    return { queued: r };
  }
  if (WAITING.includes(action)) {
    const { action: _a, ...rest } = rule;
    const r = { kind: action, ...rest, times: times(rule.times) };
    store.rules.push(r);
    return { queued: r };
  }
  switch (action) {
    case 'close_socket':
      return { closed: closeSockets(store, rule) };
    case 'drop_socket':
      return { closed: closeSockets(store, { ...rule, drop: true }) };
    case 'send_frame':
    case 'revoke': {
      const frame = action === 'revoke' ? { t: 'revoke', reason: rule.reason ?? 'revoked' } : rule.frame;
      if (!frame || typeof frame !== 'object') throw new ApiFail(400, 'invalid', 'send_frame needs a frame object.');
      const list = targets(store, rule);
      for (const s of list) store.sendFrame(s, frame);
      return { sent: list.length };
    }
    case 'expire_token':
    case 'expire_refresh': {
      const user = rule.email ? store.userByEmail(rule.email) : null;
      if (rule.email && !user) throw new ApiFail(404, 'not_found', `No user ${rule.email}.`);
      const map = action === 'expire_token' ? store.tokens : store.refreshTokens;
      let n = 0;
      for (const [token, entry] of map) {
        if ((rule.token && token !== rule.token) || (user && entry.userId !== user.id)) continue;
        if (action === 'expire_token') entry.expired = true;
        else map.delete(token);
        n++;
      }
      return { expired: n };
    }
    default:
      throw new ApiFail(400, 'invalid', `Unknown action ${action}.`);
  }
}

function docState(store, d) {
  return {
    id: d.id,
    workspaceId: d.workspaceId,
    title: d.title,
    status: d.status,
    version: d.version,
    doc: d.node.toJSON(),
    text: store.text(d),
    wordCount: store.entry(d).wordCount,
    envelopes: d.envelopes,
    keys: d.keys,
    integrity: d.integrity,
    awareness: d.awareness,
    holder: publicHolder(d),
    holderSessionId: d.holder?.sessionId ?? null,
    cooldowns: d.cooldowns,
    sessions: [...store.sessions.values()].filter((s) => s.docId === d.id).map((s) => sessionState(s)),
  };
}

function sessionState(s) {
  return { id: s.id, docId: s.docId, userId: s.userId, role: s.role, desktop: s.desktop, canEdit: s.canEdit, key: s.key, connected: Boolean(s.socket), lastSeq: s.lastSeq };
}

function findDoc(store, id) {
  const d = store.documents.find((x) => x.id === id);
  if (!d) throw new ApiFail(404, 'not_found', `No document ${id}.`);
  return d;
}

export default [
  ['GET', '/__control/health', () => ({ ok: true }), { auth: false }],
  [
    'POST',
    '/__control/reset',
    ({ store }) => {
      store.reset();
      return { ok: true };
    },
    { auth: false },
  ],
  [
    'GET',
    '/__control/log',
    ({ store, query }) => {
      const since = Number(query.get('since') ?? 0) || 0;
      const prefix = query.get('path');
      const requests = store.log.requests.slice(since).filter((r) => !prefix || r.path.startsWith(prefix));
      return { requests, total: store.log.requests.length, frames: store.log.frames };
    },
    { auth: false },
  ],
  [
    'POST',
    '/__control/log/clear',
    ({ store }) => {
      store.log = { requests: [], frames: {} };
      return { ok: true };
    },
    { auth: false },
  ],
  [
    'POST',
    '/__control/script',
    ({ store, body }) => {
      const list = Array.isArray(body.rules) ? body.rules : [body];
      return { results: list.map((r) => runRule(store, r)), rules: store.rules };
    },
    { auth: false },
  ],
  ['GET', '/__control/script', ({ store }) => ({ rules: store.rules }), { auth: false }],
  ['POST', '/__control/release', ({ store }) => ({ released: store.openGates() }), { auth: false }],
  [
    'DELETE',
    '/__control/script',
    ({ store }) => {
      store.rules = [];
      return { rules: [] };
    },
    { auth: false },
  ],
  ['GET', '/__control/settings', ({ store }) => ({ settings: store.settings }), { auth: false }],
  [
    'POST',
    '/__control/settings',
    ({ store, body }) => {
      for (const [k, v] of Object.entries(body)) {
        if (!(k in DEFAULT_SETTINGS)) throw new ApiFail(400, 'invalid', `Unknown setting ${k}.`);
        if (typeof v !== typeof DEFAULT_SETTINGS[k]) throw new ApiFail(400, 'invalid', `${k} must be a ${typeof DEFAULT_SETTINGS[k]}.`);
        if (k === 'autoClaim' && !['assignee', 'eligible', 'off'].includes(v)) throw new ApiFail(400, 'invalid', 'autoClaim is "assignee", "eligible" or "off".');
      }
      Object.assign(store.settings, body);
      return { settings: store.settings };
    },
    { auth: false },
  ],
  ['GET', '/__control/doc/:id', ({ store, params }) => docState(store, findDoc(store, params.id)), { auth: false }],
  [
    'POST',
    '/__control/doc/:id',
    ({ store, params, body }) => {
      const d = findDoc(store, params.id);
      if (body.text !== undefined || body.doc !== undefined) {
        const json = body.doc ?? docFromText(String(body.text));
        d.node = readDocument(json);
        Object.assign(d, { baseDoc: json, version: 0, steps: [], envelopes: [] });
      }
      if (body.status !== undefined) d.status = body.status;
      if (body.holderState !== undefined && d.holder) {
        d.holder.state = body.holderState;
        broadcastHolder(store, d);
      }
      return docState(store, d);
    },
    { auth: false },
  ],
  ['GET', '/__control/sessions', ({ store }) => ({ sessions: [...store.sessions.values()].map(sessionState) }), { auth: false }],
  ['GET', '/__control/mail', ({ store }) => ({ mail: store.outbox }), { auth: false }],
  [
    'POST',
    '/__control/confirm',
    ({ store, body }) => {
      const user = store.userByEmail(body.email);
      if (!user) throw new ApiFail(404, 'not_found', `No user ${body.email}.`);
      user.confirmed = true;
      return { ok: true };
    },
    { auth: false },
  ],
];
