import type { Step } from '@tiptap/pm/transform';
import type { Envelope, EnvelopeMeta } from '@/contract';
import { sourceOf } from '@/editor/provenance';
import type { MoveCapture, TypingWindow } from '@/editor/provenance';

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
