import { sendableSteps } from '@tiptap/pm/collab';
import type { EditorState } from '@tiptap/pm/state';
import type { Step } from '@tiptap/pm/transform';
import type { Envelope, EnvelopeMeta } from '@/contract';
import { sourceOf } from '@/editor/provenance';
import type { MoveCapture, ProvenanceTracker, TypingWindow } from '@/editor/provenance';

export type { Envelope, EnvelopeMeta };

export const maxStepsPerEnvelope = 256;

// Positions a batch inserts: the size of every replaced-in slice.
export function charDeltaOf(steps: readonly Step[]): number {
  let total = 0;
  for (const step of steps) {
    const slice = (step as unknown as { slice?: { size: number } }).slice;
    if (slice && typeof slice.size === 'number') total += slice.size;
  }
  return total;
}

// The meta of an envelope from the typing window of its own steps.
export function metaFromWindow(
  w: Readonly<TypingWindow> | null,
  charDelta: number,
  monotonic: () => number,
): { meta: EnvelopeMeta; move: MoveCapture | null } {
  const stamp = (t: number | undefined) => {
    const rounded = Math.round(t ?? 0);
    return rounded === 0 ? Math.round(monotonic()) : rounded;
  };
  return {
    meta: {
      src: w ? sourceOf(w, charDelta) : 'keyboard',
      inputTypes: w ? [...w.inputTypes].slice(0, 64) : [],
      keyCount: w?.keyCount ?? 0,
      charDelta,
      tsFirst: stamp(w?.tsFirst),
      tsLast: stamp(w?.tsLast),
    },
    move: w?.moveSrc ?? null,
  };
}

export interface SigningDeps {
  signPayload: (sessionId: string, payload: string) => Promise<string | null | undefined>;
  envelopeSigningText: (envelope: Envelope) => string;
}

export async function signEnvelope(envelope: Envelope, sessionId: string, deps: SigningDeps): Promise<Envelope> {
  let sig: string | null | undefined;
  try {
    sig = await deps.signPayload(sessionId, deps.envelopeSigningText(envelope));
  } catch {
    sig = null;
  }
  return typeof sig === 'string' && sig.length > 0 ? { ...envelope, sig } : envelope;
}

// The next envelope of the editor's unsent steps, unsigned. One source per envelope: the
// first stretch goes out alone, cut at the envelope limit, and takes its share of the
// typing record from the tracker with it.
export function nextEnvelope(
  state: EditorState,
  tracker: ProvenanceTracker | null,
  docId: string,
  nextSeq: () => number,
  monotonic: () => number,
): { envelope: Envelope; move: MoveCapture | null; steps: Step[]; window: TypingWindow | null } | null {
  const sendable = sendableSteps(state);
  if (!sendable || !sendable.steps.length) return null;
  const all = sendable.steps as Step[];
  const count = Math.min(maxStepsPerEnvelope, tracker ? tracker.firstStretch(all.length) : all.length);
  const steps = all.slice(0, count);
  const window = tracker ? tracker.take(steps.length) : null;
  const seq = nextSeq();
  const { meta, move } = metaFromWindow(window, charDeltaOf(steps), monotonic);
  const envelope: Envelope = { docId, v: sendable.version, seq, steps: steps.map((s) => s.toJSON()), meta };
  return { envelope, move, steps, window };
}

// Signs the envelope, its move's hash first, and hands it to `send`.
export async function sendSigned(
  envelope: Envelope,
  move: MoveCapture | null,
  sessionId: string,
  deps: SigningDeps & { sha256Hex: (text: string) => Promise<string> },
  send: (frame: { t: 'ops'; env: Envelope }) => Promise<boolean> | void,
) {
  if (move) envelope.meta.moveSrc = { from: move.from, to: move.to, atVersion: move.atVersion, contentHash: await deps.sha256Hex(move.text) };
  await send({ t: 'ops', env: await signEnvelope(envelope, sessionId, deps) });
}
