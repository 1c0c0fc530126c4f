import { z } from 'zod';
import { documentStatusSchema } from './status';

export const provenanceSources = [
  'keyboard',
  'ime',
  'dictation',
  'toolbar',
  'undo',
  'redo',
  'autocorrect',
  'internal_move',
  'restore',
] as const;
export const provenanceSourceSchema = z.enum(provenanceSources);
export type ProvenanceSource = z.infer<typeof provenanceSourceSchema>;

export const keyClasses = ['letter', 'digit', 'space', 'punct', 'backspace', 'delete', 'enter', 'nav', 'mod', 'other'] as const;
export const keyClassSchema = z.enum(keyClasses);
export type KeyClass = z.infer<typeof keyClassSchema>;

// [key class, time down, time held], both in rounded milliseconds of the monotonic clock.
export const KeyEvent = z.tuple([keyClassSchema, z.number(), z.number()]);
export type KeyEvent = z.infer<typeof KeyEvent>;

export const MoveSource = z.object({
  from: z.number().int().min(0),
  to: z.number().int().min(0),
  atVersion: z.number().int().min(0),
  contentHash: z.string().length(64),
});
export type MoveSource = z.infer<typeof MoveSource>;

export const EnvelopeMeta = z.object({
  src: provenanceSourceSchema,
  inputTypes: z.array(z.string().max(64)).max(64),
  keyCount: z.number().int().min(0),
  charDelta: z.number().int(),
  tsFirst: z.number(),
  tsLast: z.number(),
  moveSrc: MoveSource.optional(),
});
export type EnvelopeMeta = z.infer<typeof EnvelopeMeta>;

export const Envelope = z.object({
  docId: z.string().uuid(),
  v: z.number().int().min(0),
  seq: z.number().int().min(0),
  steps: z.array(z.unknown()).max(256),
  meta: EnvelopeMeta,
  sig: z.string().optional(),
});
export type Envelope = z.infer<typeof Envelope>;

export const integrityFlagTypes = [
  'paste_blocked',
  'drop_blocked',
  'burst_insert',
  'rate_exceeded',
  'paste_input_type',
  'sig_invalid',
  'seq_violation',
  'reconcile_failed',
  'timing_implausible',
  'forged_source',
  'focus_lost',
  'dictation_used',
] as const;
export const integrityFlagTypeSchema = z.enum(integrityFlagTypes);
export type IntegrityFlagType = z.infer<typeof integrityFlagTypeSchema>;

export const severitySchema = z.enum(['low', 'medium', 'high']);
export type Severity = z.infer<typeof severitySchema>;

export const IntegrityFlag = z.object({
  type: integrityFlagTypeSchema,
  severity: severitySchema,
  at: z.number(),
  meta: z.record(z.unknown()).optional(),
});
export type IntegrityFlag = z.infer<typeof IntegrityFlag>;

export const ClientFrame = z.discriminatedUnion('t', [
  z.object({ t: z.literal('hb'), seq: z.number().int().min(0) }),
  z.object({ t: z.literal('ops'), env: Envelope }),
  z.object({ t: z.literal('keys'), events: z.array(KeyEvent).max(2000) }),
  z.object({ t: z.literal('integrity'), events: z.array(IntegrityFlag).max(100) }),
  z.object({ t: z.literal('awareness'), anchor: z.number().int().min(0), head: z.number().int().min(0) }),
  z.object({ t: z.literal('claim') }),
  z.object({ t: z.literal('takeover_request') }),
  z.object({ t: z.literal('takeover_respond'), accept: z.boolean() }),
  z.object({ t: z.literal('release') }),
  z.object({ t: z.literal('takeover_force') }),
]);
export type ClientFrame = z.infer<typeof ClientFrame>;
export type ClientFrameOf<T extends ClientFrame['t']> = Extract<ClientFrame, { t: T }>;

export const opsRejectReasons = [
  'burst',
  'rate',
  'sig_invalid',
  'seq_violation',
  'stale_version',
  'reconcile_failed',
  'paste_input_type',
  'timing_implausible',
  'forbidden',
  'malformed',
  'server_error',
] as const;
export const opsRejectReasonSchema = z.enum(opsRejectReasons);
export type OpsRejectReason = z.infer<typeof opsRejectReasonSchema>;

export const holderStates = ['active', 'idle', 'disconnected', 'released'] as const;
export const holderStateSchema = z.enum(holderStates);
export type HolderState = z.infer<typeof holderStateSchema>;

export const takeoverOutcomes = ['granted', 'rejected', 'denied', 'holder_returned', 'freed', 'superseded', 'busy', 'refused'] as const;
export const takeoverOutcomeSchema = z.enum(takeoverOutcomes);
export type TakeoverOutcome = z.infer<typeof takeoverOutcomeSchema>;

export const holderChangeKinds = ['claimed', 'granted', 'accepted', 'timed_out', 'forced', 'released', 'disconnected', 'moved', 'revoked'] as const;
export const holderChangeKindSchema = z.enum(holderChangeKinds);
export type HolderChangeKind = z.infer<typeof holderChangeKindSchema>;

export const holderLostReasons = ['accepted', 'timed_out', 'admin', 'moved', 'permission'] as const;
export const holderLostReasonSchema = z.enum(holderLostReasons);
export type HolderLostReason = z.infer<typeof holderLostReasonSchema>;

export const HolderRequest = z.object({
  requesterId: z.string(),
  requesterName: z.string(),
  expiresAt: z.number(),
  silenceGrants: z.boolean(),
});
export type HolderRequest = z.infer<typeof HolderRequest>;

export const Holder = z.object({
  userId: z.string(),
  name: z.string(),
  state: holderStateSchema,
  pending: HolderRequest.optional(),
});
export type Holder = z.infer<typeof Holder>;

export const ServerFrame = z.discriminatedUnion('t', [
  z.object({ t: z.literal('hello'), participants: z.array(z.unknown()) }),
  z.object({ t: z.literal('hb_ack'), expiresAt: z.number() }),
  // `seq`, when the server names it, is the envelope the answer is for
  z.object({ t: z.literal('ops_ack'), seq: z.number().optional() }),
  z.object({ t: z.literal('ops_reject'), reason: opsRejectReasonSchema, seq: z.number().optional() }),
  z.object({ t: z.literal('remote_ops'), steps: z.array(z.unknown()), authorId: z.string() }),
  z.object({ t: z.literal('participants'), participants: z.array(z.unknown()) }),
  z.object({ t: z.literal('revoke'), reason: z.string() }),
  z.object({
    t: z.literal('holder'),
    holder: Holder.nullable(),
    youHold: z.boolean(),
    cooldownUntil: z.number().optional(),
  }),
  z.object({
    t: z.literal('takeover_result'),
    outcome: takeoverOutcomeSchema,
    byName: z.string().optional(),
    cooldownUntil: z.number().optional(),
  }),
  z.object({ t: z.literal('comments') }),
  z.object({
    t: z.literal('document'),
    status: documentStatusSchema,
    reviewNote: z.string().optional(),
    reviewNoteByName: z.string().optional(),
  }),
  z.object({ t: z.literal('holder_lost'), reason: holderLostReasonSchema, byName: z.string().optional() }),
]);
export type ServerFrame = z.infer<typeof ServerFrame>;
export type ServerFrameOf<T extends ServerFrame['t']> = Extract<ServerFrame, { t: T }>;

// Timing of the live session, shared with the server.
export const LEASE_MS = 45000;
export const HEARTBEAT_MS = 15000;
export const TICK_MS = HEARTBEAT_MS / 3;
export const DEGRADED_AFTER_MS = 20000;
