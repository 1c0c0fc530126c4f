// What the page renders from and what the session needs of the page.
import type { Schema } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { Envelope, Holder } from '@/contract';
import type { KeptCause } from './keptText';
import type { SyncTransport, TransportCallbacks } from './transport';

export type SessionStatus = 'connecting' | 'synced' | 'pending' | 'reconnecting' | 'locked';

export interface SessionReply {
  sessionId: string;
  version: number;
  doc: unknown;
  canEdit: boolean;
  userId: string;
  role: string;
  isAssignee?: boolean;
  approvesOwnWork?: boolean;
  readOnlyReason?: string | null;
  holder: Holder | null;
  cooldownUntil: number | null;
  document: Record<string, unknown>;
}

export interface TakeoverResult {
  outcome: string;
  byName: string | null;
  cooldownUntil: number | null;
  at: number;
}

export interface HolderLost {
  reason: string;
  byName: string | null;
  at: number;
}

// Why a text did not reach the server: a refusal (with its reason), the document
// changing on the server first, the document passing to somebody else, the sign-in
// ending, editing moving to the writer's other window, the writer leaving the document.
export type UnsentCause = KeptCause;

export interface UnsentText {
  id: number;
  text: string;
  cause: UnsentCause;
  at: number;
}

export interface SessionView {
  session: SessionReply | null;
  status: SessionStatus;
  participants: unknown[];
  lastReject: { reason: string; at: number } | null;
  error: string | null;
  resync: { nonce: number; version: number; doc: unknown } | null;
  commentsNonce: number;
  holder: Holder | null;
  youHold: boolean;
  // a holder frame has said who holds the document: until then an editor that may become editable waits for it
  holderHeard: boolean;
  cooldownUntil: number | null;
  takeoverResult: TakeoverResult | null;
  holderLost: HolderLost | null;
  socketOpen: boolean;
  // every text that could not be saved, kept until the writer dismisses it
  unsent: UnsentText[];
  // which document the current editor must be built from: the session id and the snapshot
  editorKey: string;
  // the account's sign-in is over: the page sends the writer to sign in again
  signInExpired: boolean;
  // editing moved to the writer's other window while text typed here was not yet saved:
  // it waits here until editing moves back
  unsavedHere: boolean;
}

export function initialView(): SessionView {
  return {
    session: null,
    status: 'connecting',
    participants: [],
    lastReject: null,
    error: null,
    resync: null,
    commentsNonce: 0,
    holder: null,
    youHold: false,
    holderHeard: false,
    cooldownUntil: null,
    takeoverResult: null,
    holderLost: null,
    socketOpen: false,
    unsent: [],
    editorKey: '',
    signInExpired: false,
    unsavedHere: false,
  };
}

// What the session needs of an editor: TipTap's Editor satisfies it.
export interface SessionEditor {
  state: EditorState;
  schema: Schema;
  view: { dispatch: (tr: Transaction) => void };
  storage: Record<string, unknown>;
  isDestroyed?: boolean;
  isEditable?: boolean;
}

export interface SessionDeps {
  apiRequest: (path: string, options?: { method?: string; body?: unknown }) => Promise<unknown>;
  openTransport: (sessionId: string, callbacks: TransportCallbacks) => SyncTransport;
  signPayload: (sessionId: string, payload: string) => Promise<string | null | undefined>;
  envelopeSigningText: (envelope: Envelope) => string;
  sha256Hex: (text: string) => Promise<string>;
  webLog: (line: string) => void;
  now?: () => number;
  monotonic?: () => number;
  // where text not yet confirmed waits while the writer signs in again
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
}
