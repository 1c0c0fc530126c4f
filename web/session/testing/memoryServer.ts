// An in-memory stand-in for the account API's document sessions and socket, in
// the spirit of the collaboration module's own tests: several editors against
// one authority that applies steps in order and answers each envelope.
import { createHmac, randomBytes } from 'node:crypto';
import { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Step } from '@tiptap/pm/transform';
import { envelopeSigningText } from '@/services/canonical';
import { documentExtensions, documentSchema } from '@/editor/extensions';
import { typingLatency } from '@/editor/latency/typingLatency';
import { collab } from '@/editor/collab';
import { DocumentSession, sendOnChange } from '../documentSession';
import type { SessionDeps, SessionEditor } from '../documentSession';
import { provenance, trackerOf } from '@/editor/provenance';
import type { SyncTransport, TransportCallbacks } from '../transport';
import { takeDocument } from '../takeDocument';

export interface ServerConnection {
  sessionId: string;
  userId: string;
  // this socket was told it holds the document; a socket that was not is refused
  holds: boolean;
  frames: any[];
  open: boolean;
  callbacks: TransportCallbacks;
  deliver: (frame: object) => void;
  close: () => void;
}

export class MemoryServer {
  doc: PMNode = documentSchema.node('doc', null, [documentSchema.node('paragraph')]);
  version = 0;
  readonly keys = new Map<string, string>();
  readonly sessionsOpened: string[] = [];
  readonly connections: ServerConnection[] = [];
  readonly snapshots: number[] = [];
  readonly log: string[] = [];
  // what to do with each arriving envelope: apply and acknowledge, hold the answer, refuse
  onEnvelope: (conn: ServerConnection, env: any) => 'apply' | 'hold' | { reject: string } = () => 'apply';
  autoOpen = true;
  // a newly opened socket is told it holds the document, as the account API tells its holder
  holdOnConnect = true;
  failOpen: unknown = null;
  lastSeq = new Map<string, number>();
  // a snapshot request waits for this, and is answered with snapshotAnswer when set
  snapshotGate: Promise<void> | null = null;
  snapshotAnswer: unknown = null;
  held: Array<{ conn: ServerConnection; env: any }> = [];

  text(): string {
    return this.doc.textBetween(0, this.doc.content.size, '\n');
  }

  deps(userId = 'u1', extra: Partial<SessionDeps> = {}): SessionDeps {
    return {
      apiRequest: async (path, options) => {
        if (path.endsWith('/session') && options?.method === 'POST') {
          if (this.failOpen) throw this.failOpen;
          const sessionId = `s-${this.sessionsOpened.length + 1}`;
          this.sessionsOpened.push(sessionId);
          this.keys.set(sessionId, randomBytes(16).toString('hex'));
          return {
            sessionId,
            version: this.version,
            doc: this.doc.toJSON(),
            canEdit: true,
            userId,
            role: 'writer',
            holder: null,
            cooldownUntil: null,
            document: { title: 'T', status: 'in_progress' },
          };
        }
        if (path.endsWith('/snapshot')) {
          if (this.snapshotGate) await this.snapshotGate;
          if (this.snapshotAnswer) return this.snapshotAnswer;
          this.snapshots.push(this.version);
          return { version: this.version, doc: this.doc.toJSON() };
        }
        throw new Error(`unexpected ${path}`);
      },
      openTransport: (sessionId, callbacks) => this.connect(sessionId, userId, callbacks),
      signPayload: async (sessionId, payload) => {
        const key = this.keys.get(sessionId);
        return key ? createHmac('sha256', key).update(payload).digest('hex') : undefined;
      },
      envelopeSigningText,
      sha256Hex: async (text) => (await import('node:crypto')).createHash('sha256').update(text).digest('hex'),
      webLog: (line) => this.log.push(line),
      ...extra,
    };
  }

  private connect(sessionId: string, userId: string, callbacks: TransportCallbacks): SyncTransport {
    const conn: ServerConnection = {
      sessionId,
      userId,
      holds: false,
      frames: [],
      open: false,
      callbacks,
      deliver: (frame) => {
        if (conn.open) setTimeout(() => conn.open && callbacks.onMessage(JSON.stringify(frame)), 0);
      },
      close: () => {
        if (!conn.open) return;
        conn.open = false;
        setTimeout(() => callbacks.onClose(), 0);
      },
    };
    this.connections.push(conn);
    if (this.autoOpen) {
      setTimeout(() => this.openConnection(conn), 0);
    }
    return {
      send: (frame) => {
        if (!conn.open) return;
        const copy = JSON.parse(JSON.stringify(frame));
        conn.frames.push(copy);
        if (copy.t === 'ops') this.receive(conn, copy.env);
        if (copy.t === 'claim') this.grant(conn);
      },
      close: () => {
        conn.open = false;
      },
    };
  }

  // Opens a socket as the server does: the open, then its holder frame.
  openConnection(conn: ServerConnection) {
    conn.open = true;
    conn.callbacks.onOpen();
    if (this.holdOnConnect) this.grant(conn);
  }

  grant(conn: ServerConnection) {
    conn.holds = true;
    conn.deliver({ t: 'holder', holder: { userId: conn.userId, name: conn.userId, state: 'active' }, youHold: true });
  }

  verify(conn: ServerConnection, env: any): boolean {
    const key = this.keys.get(conn.sessionId)!;
    return env.sig === createHmac('sha256', key).update(envelopeSigningText(env)).digest('hex');
  }

  private receive(conn: ServerConnection, env: any) {
    const verdict = this.onEnvelope(conn, env);
    if (verdict === 'hold') {
      this.held.push({ conn, env });
      return;
    }
    if (typeof verdict === 'object') {
      conn.deliver({ t: 'ops_reject', reason: verdict.reject });
      return;
    }
    this.apply(conn, env);
  }

  apply(conn: ServerConnection, env: any, answer = true) {
    if (!this.verify(conn, env)) return conn.deliver({ t: 'ops_reject', reason: 'sig_invalid' });
    if (!conn.holds) return conn.deliver({ t: 'ops_reject', reason: 'forbidden' });
    if (env.v !== this.version) return conn.deliver({ t: 'ops_reject', reason: 'stale_version' });
    for (const json of env.steps) {
      const result = Step.fromJSON(documentSchema, json).apply(this.doc);
      if (!result.doc) return conn.deliver({ t: 'ops_reject', reason: 'malformed' });
      this.doc = result.doc;
    }
    this.version += env.steps.length;
    if (answer) conn.deliver({ t: 'ops_ack' });
    for (const other of this.connections) {
      if (other !== conn && other.open) other.deliver({ t: 'remote_ops', steps: env.steps, authorId: conn.userId + ':' + conn.sessionId });
    }
  }

  releaseHeld(answer = true) {
    for (const { conn, env } of this.held.splice(0)) this.apply(conn, env, answer);
  }

  latest(): ServerConnection {
    return this.connections[this.connections.length - 1];
  }
}

export const memoryDocId = '11111111-1111-4111-8111-111111111111';

export interface TestClient {
  session: DocumentSession;
  editor: Editor | null;
  clientID: string;
  rebuilds: number;
  type: (text: string) => void;
  // as type, with each character pressed as a key first
  typeKeys: (text: string) => void;
  // each character pressed at the end of the text and typed there as the editor types a key
  pressKeys: (text: string) => void;
  dispose: () => void;
}

// A client as the editor page wires it: whenever the session's editorKey changes the
// editor takes the new document in place and is attached back to the session.
export function startClient(
  server: MemoryServer,
  userId = 'u1',
  extra: Partial<SessionDeps> = {},
  // `buildAfterMs`: the page builds its editor this long after the session changes (a long document)
  { deferRebuild = false, buildAfterMs = 0 } = {},
): TestClient {
  const clientID = String(Math.floor(Math.random() * 4294967295));
  const session = new DocumentSession(memoryDocId, clientID, server.deps(userId, extra));
  const client: TestClient = {
    session,
    editor: null,
    clientID,
    rebuilds: 0,
    type: (text) => {
      const editor = client.editor!;
      // always at the end of the text, wherever remote steps left the caret
      for (const ch of text) editor.view.dispatch(editor.state.tr.insertText(ch, editor.state.doc.content.size - 1));
    },
    typeKeys: (text) => {
      for (const ch of text) {
        const editor = client.editor!;
        const tracker = trackerOf(editor);
        tracker?.keyDown({ key: ch, code: `Key${ch}` });
        tracker?.input('insertText');
        editor.view.dispatch(editor.state.tr.insertText(ch, editor.state.doc.content.size - 1));
        tracker?.keyUp({ key: ch, code: `Key${ch}` });
      }
    },
    pressKeys: (text) => {
      for (const ch of text) {
        const editor = client.editor!;
        editor.commands.setTextSelection(editor.state.doc.content.size - 1);
        const key = { isTrusted: true, key: ch, code: `Key${ch}`, charCode: ch.charCodeAt(0), isComposing: false } as KeyboardEvent;
        trackerOf(editor)?.keyDown(key);
        editor.view.someProp('handleKeyPress', (f) => f(editor.view, key));
        trackerOf(editor)?.keyUp(key);
      }
    },
    dispose: () => {
      session.dispose();
      client.editor?.destroy();
    },
  };
  let builtKey = '';
  const rebuildNow = () => {
    const view = session.view;
    if (!view.session || view.editorKey === builtKey) return;
    builtKey = view.editorKey;
    const source = view.resync ?? { version: view.session.version, doc: view.session.doc };
    const old = client.editor;
    client.rebuilds++;
    // as the page does: the editor it has takes the new document in place
    if (old) {
      session.attachEditor(null, '');
      if (takeDocument(old, source.doc, source.version, clientID)) {
        session.attachEditor(old as unknown as SessionEditor, builtKey);
        return;
      }
      old.destroy();
    }
    const editor = new Editor({
      element: document.createElement('div'),
      extensions: [
        ...documentExtensions,
        collab.configure({ version: source.version, clientID }),
        provenance.configure({ onKeyStream: session.sendKeyStream }),
        typingLatency.configure({ onInput: (e, type) => trackerOf(e)?.input(type) }),
      ],
      content: source.doc as any,
    });
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    sendOnChange(editor, session.flush);
    client.editor = editor;
    session.attachEditor(editor as unknown as SessionEditor, builtKey);
  };
  // a page rebuilds on its next render, not inside the session's notification
  const rebuild = () => (deferRebuild || buildAfterMs ? setTimeout(rebuildNow, buildAfterMs) : rebuildNow());
  session.subscribe(rebuild);
  session.start();
  return client;
}
