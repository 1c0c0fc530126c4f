import { createHmac } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { canonicalJson, envelopeSigningText } from '@/services/canonical';
import { documentSchema } from '@/editor/extensions';
import { Step } from '@tiptap/pm/transform';
import { charDeltaOf, signEnvelope } from './envelope';
import type { Envelope } from './envelope';

const step = (json: object) => Step.fromJSON(documentSchema, json);

describe('envelopes and their signing text', () => {
  const envelope: Envelope = {
    seq: 3,
    meta: { tsLast: 2, src: 'keyboard', keyCount: 1, inputTypes: ['insertText'], charDelta: 1, tsFirst: 1 },
    v: 0,
    docId: '11111111-1111-4111-8111-111111111111',
    steps: [{ stepType: 'replace', from: 1, to: 1, slice: { content: [{ type: 'text', text: 'é"\u2028' }] } }],
  };

  it('covers exactly docId, v, seq, steps and meta, keys sorted at every level', () => {
    const text = envelopeSigningText({ ...envelope, sig: 'x', extra: 1 } as Envelope);
    expect(text.startsWith('{"docId":"11111111-1111-4111-8111-111111111111","meta":{"charDelta":1,"inputTypes":["insertText"],"keyCount":1,"src":"keyboard","tsFirst":1,"tsLast":2},"seq":3,"steps":[{"from":1,"slice":{"content":[{"text":')).toBe(true);
    expect(text).not.toContain('sig');
    expect(text).not.toContain('extra');
    expect(canonicalJson({ b: 1, a: undefined, c: [1, undefined] })).toBe('{"b":1,"c":[1,null]}');
  });

  it('a signature survives the trip through the wire: the receiver recomputes it from the parsed frame', async () => {
    const key = 'k'.repeat(32);
    const signed = await signEnvelope({ ...envelope, meta: { ...envelope.meta, moveSrc: undefined } }, 's1', {
      signPayload: async (_id, payload) => createHmac('sha256', key).update(payload).digest('hex'),
      envelopeSigningText,
    });
    const received = JSON.parse(JSON.stringify({ t: 'ops', env: signed })).env;
    expect(createHmac('sha256', key).update(envelopeSigningText(received)).digest('hex')).toBe(signed.sig);
  });

  it('goes unsigned when signing fails or answers nothing', async () => {
    for (const signPayload of [async () => undefined, async () => '', async () => Promise.reject(new Error('x'))]) {
      const out = await signEnvelope(envelope, 's', { signPayload, envelopeSigningText });
      expect(out.sig).toBeUndefined();
    }
  });

  it('counts inserted positions as charDelta', () => {
    const steps = [
      step({ stepType: 'replace', from: 1, to: 1, slice: { content: [{ type: 'text', text: 'abc' }] } }),
      step({ stepType: 'replace', from: 1, to: 3 }),
      step({ stepType: 'addMark', from: 1, to: 2, mark: { type: 'bold' } }),
      step({ stepType: 'replace', from: 2, to: 2, slice: { content: [{ type: 'paragraph' }, { type: 'paragraph' }], openStart: 1, openEnd: 1 } }),
    ];
    expect(charDeltaOf(steps)).toBe(3 + 0 + 0 + 2);
  });
});
