// All state of the fake: the seeded organisation plus what requests change,
// the tokens and document sessions issued, the log, and the fault scripts.
import crypto from 'node:crypto';
import { createSeed, makeId } from './seed.mjs';
import { readDocument, plainText, wordCount } from './schema.mjs';
import { LEASE_MS, canGrantRole, grantableRoles, hasPermission, isManagingRole, workspaceRoles } from './client.mjs';
import { seedWriting } from './writing.mjs';

// The client's rules, under the names the routes use.
export { LEASE_MS, canGrantRole, hasPermission, workspaceRoles };
export const grantable = grantableRoles;
export const isManaging = isManagingRole;

// Refuses what the role's permissions do not cover, as the account API does.
export function requirePermission(role, permission) {
  if (!hasPermission(role, permission)) throw new ApiFail(403, 'forbidden', 'Your role does not allow that.');
}
const LOG_LIMIT = 5000;

export const DEFAULT_SETTINGS = {
  pageSize: 25,
  // Who gets a free document on connecting: "assignee" (its writer, or anyone
  // who may edit it when it has none), "eligible" (anyone who may edit), "off".
  autoClaim: 'assignee',
  requestWindowMs: 30_000,
  cooldownMs: 120_000,
  idleMs: 60_000,
  hbSkewMs: 0,
  // how long a dropped socket's session keeps holding its document when no heartbeat set a lease
  leaseMs: LEASE_MS,
  heartbeats: true,
  confirmSignups: false,
  // How long the bin keeps a document; 0 leaves it out of the answers.
  retentionDays: 30,
};

// A refusal with the account API's error body.
export class ApiFail extends Error {
  constructor(status, error, message) {
    super(message ?? error);
    this.status = status;
    this.body = message === undefined ? { error } : { error, message };
  }
}

export class Store {
  constructor() {
    const now = Date.now();
    this.base = now - (now % 86_400_000);
    this.reset();
  }

  reset() {
    this.openGates();
    for (const s of this.sessions?.values() ?? []) s.socket?.terminate();
    for (const t of this.timers ?? []) clearTimeout(t);
    Object.assign(this, createSeed(this.base));
    this.timers = new Set();
    this.settings = { ...DEFAULT_SETTINGS };
    this.counters = { token: 0, session: 0, id: 1000 };
    this.tokens = new Map(); // access token → {userId, expired}
    this.refreshTokens = new Map(); // refresh token → {userId}
    this.sessions = new Map(); // session id → document session
    this.rules = [];
    this.outbox = [];
    this.log = { requests: [], frames: {} };
    for (const d of this.documents) this.initDocument(d);
    seedWriting(this);
  }

  // The live copy of a document: its node, version and the record of its writing.
  initDocument(d) {
    const json = d.doc ?? { type: 'doc', content: [{ type: 'paragraph' }] };
    Object.assign(d, { node: readDocument(json), baseDoc: json, version: 0, steps: [], envelopes: [], keys: [], integrity: [], awareness: [], holder: null, cooldowns: {} });
    delete d.doc;
    return d;
  }

  addDocument(d) {
    this.documents.push(this.initDocument(d));
    return d;
  }

  sendFrame(session, frame) {
    if (session.socket?.readyState !== 1) return false;
    session.socket.send(JSON.stringify(frame));
    this.logFrame(session.id, 'out', frame);
    return true;
  }

  // Sends to every open socket of a document; a function builds one frame per session.
  broadcast(docId, frame, except = null) {
    for (const s of this.sessions.values()) {
      if (s.docId !== docId || s === except || !s.socket) continue;
      this.sendFrame(s, typeof frame === 'function' ? frame(s) : frame);
    }
  }

  later(ms, fn) {
    const t = setTimeout(() => {
      this.timers.delete(t);
      fn();
    }, ms);
    this.timers.add(t);
    return t;
  }

  cancel(t) {
    if (!t) return;
    clearTimeout(t);
    this.timers.delete(t);
  }

  newId(kind) {
    return makeId(kind, ++this.counters.id);
  }

  // Tokens carry a counter so two sign-ins never share one.
  issueTokens(userId) {
    const n = ++this.counters.token;
    const accessToken = `at-${n}-${crypto.randomBytes(12).toString('hex')}`;
    const refreshToken = `rt-${n}-${crypto.randomBytes(12).toString('hex')}`;
    this.tokens.set(accessToken, { userId, expired: false });
    this.refreshTokens.set(refreshToken, { userId });
    return { accessToken, refreshToken };
  }

  user(id) {
    return this.users.find((u) => u.id === id);
  }

  userByEmail(email) {
    const e = String(email ?? '').trim().toLowerCase();
    return this.users.find((u) => u.email.toLowerCase() === e);
  }

  publicUser(u) {
    return { id: u.id, name: u.name, email: u.email };
  }

  workspace(id) {
    return this.workspaces.find((w) => w.id === id);
  }

  roleIn(workspaceId, userId) {
    return this.members.find((m) => m.workspaceId === workspaceId && m.userId === userId)?.role ?? null;
  }

  // The caller's role in a workspace, or not_found for a workspace they are not in.
  requireMember(workspaceId, user) {
    const role = this.roleIn(workspaceId, user.id);
    if (!this.workspace(workspaceId) || !role) throw new ApiFail(404, 'not_found', 'No such workspace.');
    return role;
  }

  document(id) {
    return this.documents.find((d) => d.id === id && !d.deletedAt);
  }

  requireDocument(id, user) {
    const d = this.document(id);
    if (!d) throw new ApiFail(404, 'not_found', 'No such document.');
    const role = this.roleIn(d.workspaceId, user.id);
    if (!role) throw new ApiFail(404, 'not_found', 'No such document.');
    return { doc: d, role };
  }

  docJson(d) {
    return d.node.toJSON();
  }

  openThreads(d) {
    return this.threads.filter((t) => t.docId === d.id && t.status !== 'resolved').length;
  }

  assignees(d) {
    const out = [];
    if (d.writerId) out.push({ userId: d.writerId, name: this.user(d.writerId)?.name ?? '', role: 'writer' });
    if (d.editorId) out.push({ userId: d.editorId, name: this.user(d.editorId)?.name ?? '', role: 'editor' });
    return out;
  }

  // The document record of list entries, session replies and move answers.
  entry(d) {
    return {
      id: d.id,
      workspaceId: d.workspaceId,
      number: d.number,
      title: d.title,
      status: d.status,
      labels: d.labelIds.map((id) => this.labels.find((l) => l.id === id)).filter(Boolean).map(({ id, name, color }) => ({ id, name, color })),
      assignees: this.assignees(d),
      writerId: d.writerId,
      editorId: d.editorId,
      brief: d.brief,
      language: d.language,
      startAt: d.startAt,
      dueAt: d.dueAt,
      wordCount: wordCount(d.node),
      openThreads: this.openThreads(d),
      reviewNote: d.reviewNote,
      reviewNoteByName: d.reviewNoteByName,
      approvesOwnWork: d.approvesOwnWork,
      createdAt: d.createdAt,
      updatedAt: d.updatedAt,
    };
  }

  text(d) {
    return plainText(d.node);
  }

  notify(userId, kind, d, actorName, extra = {}) {
    if (!userId) return;
    this.notifications.unshift({
      id: this.newId('notification'),
      userId,
      kind,
      actor: actorName,
      subject: d ? d.title : extra.subject,
      count: 1,
      docId: d?.id,
      workspaceId: d ? d.workspaceId : extra.workspaceId,
      read: false,
      createdAt: new Date().toISOString(),
    });
  }

  record(workspaceId, actor, action, meta = {}) {
    this.activity.push({ id: this.newId('log'), workspaceId, actorName: actor.name, action, meta, createdAt: new Date().toISOString() });
  }

  // A gate that held answers wait on until the next release (or reset).
  gate() {
    let open;
    const gate = { opened: new Promise((resolve) => (open = resolve)) };
    (this.gates ??= []).push(open);
    return gate;
  }

  // Opens every gate made so far; answers how many.
  openGates() {
    const gates = this.gates?.splice(0) ?? [];
    for (const open of gates) open();
    return gates.length;
  }

  // Fault-injection rules matching one kind of event; each use counts down.
  takeRule(pred) {
    const i = this.rules.findIndex(pred);
    if (i < 0) return null;
    const rule = this.rules[i];
    if (rule.times !== 'always') {
      rule.times -= 1;
      if (rule.times <= 0) this.rules.splice(i, 1);
    }
    return rule;
  }

  // The log keeps the latest entries only, so a long `make run` stays small.
  logRequest(entry) {
    const list = this.log.requests;
    list.push(entry);
    if (list.length > LOG_LIMIT) list.splice(0, list.length - LOG_LIMIT);
  }

  logFrame(sessionId, dir, frame) {
    const list = (this.log.frames[sessionId] ??= []);
    list.push({ at: Date.now(), dir, frame });
    if (list.length > LOG_LIMIT) list.splice(0, list.length - LOG_LIMIT);
  }
}

// An answer with a status other than 200.
export const reply = (status, body) => ({ __status: status, body });

export const makeSessionId = (store) => makeId('session', ++store.counters.session);
