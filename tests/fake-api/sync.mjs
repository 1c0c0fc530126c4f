// The document socket: /sync?session=<id>. Verifies and applies signed
// envelopes, answers heartbeats, records key timings and integrity events,
// and decides who holds a document.
import crypto from 'node:crypto';
import { WebSocketServer } from 'ws';
import { Step, ReplaceStep } from '@tiptap/pm/transform';
import { Slice } from '@tiptap/pm/model';
import { documentSchema, readDocument, plainText } from './schema.mjs';
import { LEASE_MS, hasPermission, makeSessionId } from './store.mjs';
import { canonicalJson, envelopeSigningText } from './client.mjs';

export { canonicalJson, envelopeSigningText };

const MAX_STEPS = 256;

export function signEnvelope(key, env) {
  return crypto.createHmac('sha256', Buffer.from(key, 'utf8')).update(envelopeSigningText(env), 'utf8').digest('hex');
}

function signatureValid(key, env) {
  if (typeof env.sig !== 'string') return false;
  const want = Buffer.from(signEnvelope(key, env), 'utf8');
  const got = Buffer.from(env.sig, 'utf8');
  return want.length === got.length && crypto.timingSafeEqual(want, got);
}

export function openSession(store, d, user, { role, desktop, canEdit }) {
  const session = {
    id: makeSessionId(store),
    key: crypto.randomBytes(32).toString('hex'),
    docId: d.id,
    userId: user.id,
    name: user.name,
    role,
    desktop,
    canEdit,
    lastSeq: -1,
    socket: null,
    // the version this session's client has: the answer's, then every step it was sent or had confirmed
    version: d.version,
    createdAt: Date.now(),
  };
  store.sessions.set(session.id, session);
  return session;
}

// The document after every so many steps, kept per record of steps (which only
// grows): a version is the nearest kept one replayed forward, so a long history
// answers at once, as a server that stores its versions does.
const KEEP_EVERY = 256;
const kept = new WeakMap(); // steps array -> { base, nodes: the document after 0, KEEP_EVERY, 2 * KEEP_EVERY... steps }

const replay = (node, steps) => steps.reduce((n, json) => Step.fromJSON(documentSchema, json).apply(n).doc, node);

export function docAtVersion(d, version) {
  const upto = Math.max(0, Math.min(version, d.steps.length));
  let k = kept.get(d.steps);
  if (!k || k.base !== d.baseDoc) {
    k = { base: d.baseDoc, nodes: [readDocument(d.baseDoc)] };
    kept.set(d.steps, k);
  }
  const at = Math.floor(upto / KEEP_EVERY);
  while (k.nodes.length <= at) {
    const from = (k.nodes.length - 1) * KEEP_EVERY;
    k.nodes.push(replay(k.nodes.at(-1), d.steps.slice(from, from + KEEP_EVERY)));
  }
  return replay(k.nodes[at], d.steps.slice(at * KEEP_EVERY, upto));
}

// ---- holding ----

const isFree = (d) => !d.holder || d.holder.state === 'released' || d.holder.state === 'disconnected';

export function publicHolder(d) {
  if (!d.holder) return null;
  const { userId, name, state, pending } = d.holder;
  const out = { userId, name, state };
  if (pending) {
    const { requesterId, requesterName, expiresAt, silenceGrants } = pending;
    out.pending = { requesterId, requesterName, expiresAt, silenceGrants };
  }
  return out;
}

function holderFrame(d, session) {
  const frame = { t: 'holder', holder: publicHolder(d), youHold: Boolean(d.holder && !isFree(d) && d.holder.sessionId === session.id) };
  const cooldown = d.cooldowns[session.userId];
  if (cooldown > Date.now()) frame.cooldownUntil = cooldown;
  return frame;
}

export function broadcastHolder(store, d) {
  store.broadcast(d.id, (s) => holderFrame(d, s));
}

function clearPending(store, d) {
  if (!d.holder?.pending) return null;
  const p = d.holder.pending;
  store.cancel(p.timer);
  delete d.holder.pending;
  return p;
}

function touchHolder(store, d) {
  store.cancel(d.holder.idleTimer);
  d.holder.idleTimer = store.later(store.settings.idleMs, () => {
    if (!d.holder || isFree(d)) return;
    d.holder.state = 'idle';
    if (d.holder.pending) d.holder.pending.silenceGrants = true;
    broadcastHolder(store, d);
  });
}

function setHolder(store, d, session) {
  if (d.holder) {
    clearPending(store, d);
    store.cancel(d.holder.idleTimer);
  }
  d.holder = { userId: session.userId, name: session.name, state: 'active', sessionId: session.id };
  touchHolder(store, d);
}

const result = (store, session, outcome, extra = {}) => session && store.sendFrame(session, { t: 'takeover_result', outcome, ...extra });

function lose(store, sessionId, reason, byName) {
  const s = store.sessions.get(sessionId);
  if (s) store.sendFrame(s, byName ? { t: 'holder_lost', reason, byName } : { t: 'holder_lost', reason });
}

// Hands the document to a session: the old holder is told why, the new one gets the outcome.
function transfer(store, d, to, lostReason, outcome) {
  const old = d.holder;
  clearPending(store, d);
  if (old && !isFree(d) && lostReason) lose(store, old.sessionId, lostReason, to.name);
  setHolder(store, d, to);
  result(store, to, outcome, old?.name ? { byName: old.name } : {});
  broadcastHolder(store, d);
}

// A dropped socket's session keeps its document until its lease runs out; a reopened
// session of the same person takes over from it, as a reconnect does.
function keepUntilLeaseEnds(store, d, session) {
  if (!d.holder || isFree(d) || d.holder.sessionId !== session.id) return false;
  store.cancel(d.holder.leaseTimer);
  const lease = session.leaseUntil ? session.leaseUntil - Date.now() : store.settings.leaseMs;
  const left = Math.max(0, Math.min(lease, store.settings.leaseMs));
  d.holder.leaseTimer = store.later(left, () => {
    if (!d.holder || d.holder.sessionId !== session.id || session.socket) return;
    delete d.holder.leaseTimer;
    letGo(store, d, session, 'disconnected');
    store.broadcast(d.id, { t: 'participants', participants: participants(store, d) });
  });
  return true;
}

function resumeFromDropped(store, d, session) {
  const h = d.holder;
  if (!h || isFree(d) || h.sessionId === session.id || h.userId !== session.userId || !session.canEdit) return false;
  const old = store.sessions.get(h.sessionId);
  if (old?.socket) return false;
  store.cancel(h.leaseTimer);
  delete h.leaseTimer;
  h.sessionId = session.id;
  if (h.pending?.requesterSessionId === session.id) clearPending(store, d);
  return true;
}

// The steps accepted since the session's version, as the remote steps they are, for a socket that has just opened.
function catchUp(store, d, session) {
  for (const e of d.envelopes) {
    if (e.version <= session.version || e.sessionId === session.id || !e.steps.length) continue;
    store.sendFrame(session, { t: 'remote_ops', steps: e.steps, authorId: e.userId, version: e.version });
  }
  session.version = d.version;
}

function liveSession(store, id) {
  const s = store.sessions.get(id);
  return s?.socket ? s : null;
}

function claim(store, d, session) {
  if (!session.canEdit) return result(store, session, 'refused');
  if (isFree(d)) {
    setHolder(store, d, session);
  } else if (d.holder.sessionId === session.id) {
    // already holding: say so again
  } else if (d.holder.userId === session.userId) {
    clearPending(store, d);
    lose(store, d.holder.sessionId, 'moved');
    setHolder(store, d, session);
  } else {
    return result(store, session, 'refused');
  }
  broadcastHolder(store, d);
}

function request(store, d, session) {
  if (!session.canEdit) return result(store, session, 'refused');
  if (isFree(d)) return transfer(store, d, session, null, 'freed');
  if (d.holder.userId === session.userId) return claim(store, d, session);
  const cooldown = d.cooldowns[session.userId];
  if (cooldown > Date.now()) return result(store, session, 'refused', { cooldownUntil: cooldown });
  const pending = d.holder.pending;
  if (pending) return pending.requesterId === session.userId ? store.sendFrame(session, holderFrame(d, session)) : result(store, session, 'busy');
  const expiresAt = Date.now() + store.settings.requestWindowMs;
  d.holder.pending = {
    requesterId: session.userId,
    requesterName: session.name,
    requesterSessionId: session.id,
    expiresAt,
    silenceGrants: d.holder.state === 'idle',
  };
  d.holder.pending.timer = store.later(store.settings.requestWindowMs, () => settleSilence(store, d));
  broadcastHolder(store, d);
}

function settleSilence(store, d) {
  const p = d.holder?.pending;
  if (!p) return;
  const requester = liveSession(store, p.requesterSessionId);
  if (p.silenceGrants && requester) return transfer(store, d, requester, 'timed_out', 'granted');
  clearPending(store, d);
  result(store, requester, 'denied', { byName: d.holder.name });
  broadcastHolder(store, d);
}

function respond(store, d, session, accept) {
  const p = d.holder?.pending;
  if (!p || d.holder.sessionId !== session.id) return;
  const requester = liveSession(store, p.requesterSessionId);
  if (accept && requester) return transfer(store, d, requester, 'accepted', 'granted');
  clearPending(store, d);
  const cooldownUntil = Date.now() + store.settings.cooldownMs;
  d.cooldowns[p.requesterId] = cooldownUntil;
  result(store, requester, 'rejected', { byName: d.holder.name, cooldownUntil });
  broadcastHolder(store, d);
}

function force(store, d, session) {
  if (session.role !== 'admin' || !session.canEdit) return result(store, session, 'refused');
  if (!isFree(d) && d.holder.sessionId === session.id) return broadcastHolder(store, d);
  const p = d.holder?.pending;
  if (p && p.requesterId !== session.userId) result(store, liveSession(store, p.requesterSessionId), 'superseded', { byName: session.name });
  transfer(store, d, session, 'admin', 'granted');
}

// Leaving: a waiting request gets the document, else it is marked released.
function letGo(store, d, session, state) {
  if (!d.holder || isFree(d) || d.holder.sessionId !== session.id) return;
  const p = d.holder.pending;
  const requester = p && liveSession(store, p.requesterSessionId);
  if (requester) return transfer(store, d, requester, null, 'freed');
  clearPending(store, d);
  store.cancel(d.holder.idleTimer);
  d.holder.state = state;
  // A reopened session of the same person may have connected before the old one let go.
  const successor = store.settings.autoClaim !== 'off' && [...store.sessions.values()].reverse().find((s) => s !== session && s.docId === d.id && s.userId === session.userId && s.canEdit && s.socket);
  if (successor) setHolder(store, d, successor);
  broadcastHolder(store, d);
}

// After an assignment change: a holder who may no longer edit loses the document.
export function revalidateHolder(store, d) {
  for (const s of store.sessions.values()) {
    if (s.docId !== d.id) continue;
    s.canEdit = s.desktop && (d.writerId === s.userId || hasPermission(store.roleIn(d.workspaceId, s.userId), 'document.editAny'));
  }
  const h = d.holder;
  if (!h || isFree(d) || store.sessions.get(h.sessionId)?.canEdit) return;
  clearPending(store, d);
  store.cancel(h.idleTimer);
  lose(store, h.sessionId, 'permission');
  d.holder = null;
  broadcastHolder(store, d);
}

// ---- envelopes ----

function validEnvelope(env) {
  return (
    env &&
    typeof env === 'object' &&
    typeof env.docId === 'string' &&
    Number.isInteger(env.v) &&
    env.v >= 0 &&
    Number.isInteger(env.seq) &&
    env.seq >= 0 &&
    Array.isArray(env.steps) &&
    env.steps.length <= MAX_STEPS &&
    env.steps.every((s) => s && typeof s === 'object') &&
    env.meta &&
    typeof env.meta === 'object' &&
    !Array.isArray(env.meta)
  );
}

function serverFlag(store, d, session, type, meta) {
  d.integrity.push({ source: 'server', sessionId: session.id, userId: session.userId, type, severity: 'high', at: Date.now(), meta });
}

// The verdict on one envelope: a reject reason, or the new document.
function judge(store, d, session, env) {
  const scripted = store.takeRule((r) => r.kind === 'reject_ops');
  if (scripted) return { reason: scripted.reason ?? 'server_error' };
  if (!validEnvelope(env)) return { reason: 'malformed' };
  if (session.desktop && !signatureValid(session.key, env)) {
    serverFlag(store, d, session, 'sig_invalid', { seq: env.seq });
    return { reason: 'sig_invalid' };
  }
  if (env.docId !== d.id || !session.canEdit || isFree(d) || d.holder.sessionId !== session.id) return { reason: 'forbidden' };
  const last = session.lastSeq;
  session.lastSeq = Math.max(last, env.seq);
  if (env.seq <= last) {
    serverFlag(store, d, session, 'seq_violation', { seq: env.seq, last });
    return { reason: 'seq_violation' };
  }
  if (env.v !== d.version) return { reason: 'stale_version' };
  let node = d.node;
  try {
    for (const json of env.steps) {
      const r = Step.fromJSON(documentSchema, json).apply(node);
      if (r.failed) return { reason: 'malformed', detail: r.failed };
      node = r.doc;
    }
    node.check();
  } catch (e) {
    return { reason: 'malformed', detail: String(e?.message ?? e) };
  }
  return { node };
}

// The plain text's length (as plainText counts it), updated from the
// top-level blocks an envelope replaced: blocks are immutable, so each one's
// share is counted once, and an envelope costs what it changed.
const blockText = new WeakMap();
const textTallies = new WeakMap();
function blockShare(block) {
  let share = blockText.get(block);
  if (!share) {
    const text = plainText(documentSchema.topNodeType.create(null, block));
    let blocks = block.isTextblock;
    if (!blocks) block.descendants((n) => !(blocks ||= n.isTextblock));
    share = { length: text.length, blocks: blocks ? 1 : 0 };
    blockText.set(block, share);
  }
  return share;
}
function tally(doc, from, to, into = { length: 0, blocks: 0 }, sign = 1) {
  for (let i = from; i < to; i++) {
    const s = blockShare(doc.child(i));
    into.length += sign * s.length;
    into.blocks += sign * s.blocks;
  }
  return into;
}
function plainTextLength(before, after) {
  let t = textTallies.get(before);
  if (!t) {
    t = tally(after, 0, after.childCount);
  } else {
    let start = 0;
    let endA = before.childCount;
    let endB = after.childCount;
    while (start < endA && start < endB && before.child(start) === after.child(start)) start++;
    while (endA > start && endB > start && before.child(endA - 1) === after.child(endB - 1)) {
      endA--;
      endB--;
    }
    t = tally(after, start, endB, tally(before, start, endA, { ...t }, -1));
  }
  textTallies.set(after, t);
  return t.length + Math.max(0, t.blocks - 1);
}

function accept(store, d, session, env, node) {
  const before = d.node;
  d.node = node;
  d.steps.push(...env.steps);
  d.version += env.steps.length;
  d.updatedAt = new Date().toISOString();
  d.envelopes.push({ at: Date.now(), sessionId: session.id, userId: session.userId, seq: env.seq, v: env.v, version: d.version, steps: env.steps, meta: env.meta, sig: env.sig, chars: plainTextLength(before, node) });
  const h = d.holder;
  if (h.state !== 'active' || h.pending?.silenceGrants) {
    h.state = 'active';
    const p = h.pending;
    if (p?.silenceGrants) {
      clearPending(store, d);
      result(store, liveSession(store, p.requesterSessionId), 'holder_returned', { byName: h.name });
    }
    broadcastHolder(store, d);
  }
  touchHolder(store, d);
  session.version = d.version;
  if (env.steps.length) broadcastSteps(store, d, { t: 'remote_ops', steps: env.steps, authorId: session.userId, version: d.version }, session);
}

function onOps(store, d, session, env) {
  const verdict = judge(store, d, session, env);
  let answer;
  if (verdict.node) {
    accept(store, d, session, env, verdict.node);
    answer = { t: 'ops_ack', version: d.version, seq: env.seq };
  } else {
    answer = { t: 'ops_reject', reason: verdict.reason };
    if (Number.isInteger(env?.seq)) answer.seq = env.seq;
    if (verdict.detail) answer.detail = verdict.detail;
  }
  if (store.takeRule((r) => r.kind === 'drop_acks')) return;
  const delay = store.takeRule((r) => r.kind === 'delay_acks');
  if (delay) store.later(delay.ms ?? 0, () => store.sendFrame(session, answer));
  else store.sendFrame(session, answer);
}

// Steps to every other open socket, each of whose sessions then has them.
function broadcastSteps(store, d, frame, except = null) {
  for (const s of store.sessions.values()) {
    if (s.docId !== d.id || s === except || !s.socket) continue;
    if (store.sendFrame(s, frame)) s.version = frame.version;
  }
}

// ---- the socket ----

function participants(store, d) {
  return [...store.sessions.values()].filter((s) => s.docId === d.id && s.socket).map((s) => ({ userId: s.userId, name: s.name, role: s.role, sessionId: s.id }));
}

function onFrame(store, d, session, frame) {
  switch (frame.t) {
    case 'hb':
      if (!store.settings.heartbeats || store.takeRule((r) => r.kind === 'mute_heartbeats')) return;
      session.leaseUntil = Date.now() + LEASE_MS;
      store.sendFrame(session, { t: 'hb_ack', expiresAt: session.leaseUntil + store.settings.hbSkewMs, seq: frame.seq });
      return;
    case 'ops':
      return onOps(store, d, session, frame.env);
    case 'keys':
      if (Array.isArray(frame.events)) d.keys.push({ at: Date.now(), sessionId: session.id, userId: session.userId, events: frame.events.slice(0, 2000) });
      return;
    case 'integrity':
      if (Array.isArray(frame.events)) for (const e of frame.events.slice(0, 100)) d.integrity.push({ source: 'client', sessionId: session.id, userId: session.userId, ...e });
      return;
    case 'awareness':
      d.awareness.push({ at: Date.now(), sessionId: session.id, anchor: frame.anchor, head: frame.head });
      return;
    case 'claim':
      return claim(store, d, session);
    case 'takeover_request':
      return request(store, d, session);
    case 'takeover_respond':
      return respond(store, d, session, frame.accept === true);
    case 'takeover_force':
      return force(store, d, session);
    case 'release':
      return letGo(store, d, session, 'released');
    default:
  }
}

function claimsOnConnect(store, d, session) {
  const mode = store.settings.autoClaim;
  if (!session.canEdit || !isFree(d) || mode === 'off') return false;
  return mode === 'eligible' || !d.writerId || d.writerId === session.userId;
}

function onConnection(store, session, ws) {
  const d = store.document(session.docId);
  if (!d) return ws.close(4404, 'document gone');
  session.socket?.close(4001, 'replaced');
  session.socket = ws;
  store.sendFrame(session, { t: 'hello', participants: participants(store, d), sessionId: session.id, userId: session.userId, version: d.version });
  store.broadcast(d.id, { t: 'participants', participants: participants(store, d) }, session);
  catchUp(store, d, session);
  if (d.holder?.sessionId === session.id && d.holder.leaseTimer) {
    // the session's own socket came back within its lease
    store.cancel(d.holder.leaseTimer);
    delete d.holder.leaseTimer;
    broadcastHolder(store, d);
  } else if (resumeFromDropped(store, d, session)) {
    broadcastHolder(store, d);
  } else if (claimsOnConnect(store, d, session)) {
    setHolder(store, d, session);
    broadcastHolder(store, d);
  } else {
    store.sendFrame(session, holderFrame(d, session));
  }
  ws.on('message', (data, binary) => {
    const text = data.toString('utf8');
    let frame;
    try {
      frame = JSON.parse(text);
    } catch {
      store.logFrame(session.id, 'in', text);
      return;
    }
    store.logFrame(session.id, 'in', frame);
    if (binary || !frame || typeof frame !== 'object' || session.socket !== ws || store.sessions.get(session.id) !== session) return;
    const doc = store.document(session.docId);
    if (doc) onFrame(store, doc, session, frame);
  });
  ws.on('close', () => {
    // A reset forgets the session before its socket's close arrives.
    if (session.socket !== ws || store.sessions.get(session.id) !== session) return;
    session.socket = null;
    const doc = store.document(session.docId);
    if (!doc) return;
    if (!keepUntilLeaseEnds(store, doc, session)) letGo(store, doc, session, 'disconnected');
    store.broadcast(doc.id, { t: 'participants', participants: participants(store, doc) });
  });
}

export function attachSync(server, store) {
  const wss = new WebSocketServer({ noServer: true });
  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const refuse = (status, text) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
    };
    if (url.pathname !== '/sync') return refuse(404, 'Not Found');
    store.logRequest({ at: Date.now(), method: 'GET', path: url.pathname, query: url.search, headers: req.headers, upgrade: true });
    const scripted = store.takeRule((r) => r.kind === 'refuse_socket');
    if (scripted) return refuse(scripted.status ?? 503, 'Refused');
    const session = store.sessions.get(url.searchParams.get('session') ?? '');
    if (!session) return refuse(404, 'Not Found');
    wss.handleUpgrade(req, socket, head, (ws) => onConnection(store, session, ws));
  });
  return {
    close() {
      for (const ws of wss.clients) ws.terminate();
      wss.close();
    },
  };
}

// A restore is one step that replaces the whole document with an earlier version.
export function applyRestore(store, d, user, version) {
  const target = docAtVersion(d, version);
  const step = new ReplaceStep(0, d.node.content.size, new Slice(target.content, 0, 0));
  const r = step.apply(d.node);
  if (r.failed) throw new Error(r.failed);
  d.node = r.doc;
  const json = step.toJSON();
  d.steps.push(json);
  d.version += 1;
  d.envelopes.push({ at: Date.now(), sessionId: null, userId: user.id, seq: null, v: d.version - 1, version: d.version, steps: [json], meta: { src: 'restore' }, chars: plainText(r.doc).length });
  broadcastSteps(store, d, { t: 'remote_ops', steps: [json], authorId: user.id, version: d.version });
}

// Closes (or, with drop, cuts without a close frame) the sockets a control call names.
export function closeSockets(store, { sessionId, docId, code = 1000, reason = '', drop = false }) {
  let n = 0;
  for (const s of store.sessions.values()) {
    if (!s.socket || (sessionId && s.id !== sessionId) || (docId && s.docId !== docId)) continue;
    if (drop) s.socket.terminate();
    else s.socket.close(code, reason);
    n++;
  }
  return n;
}

// Steps the server makes itself (placing or resolving a comment anchor): one
// new version each, recorded and pushed to every open socket of the document.
export function applyServerSteps(store, d, user, steps, src) {
  let node = d.node;
  for (const step of steps) {
    const r = step.apply(node);
    if (r.failed) throw new Error(r.failed);
    node = r.doc;
  }
  if (!steps.length) return;
  const json = steps.map((s) => s.toJSON());
  const v = d.version;
  d.node = node;
  d.steps.push(...json);
  d.version += json.length;
  d.envelopes.push({ at: Date.now(), sessionId: null, userId: user.id, seq: null, v, version: d.version, steps: json, meta: { src }, chars: plainText(node).length });
  store.broadcast(d.id, { t: 'remote_ops', steps: json, authorId: user.id, version: d.version });
}
