// Checks of what a document session sent, read from the fake API's record:
// envelopes one at a time, rising seq, signatures under the session's key.
import crypto from 'node:crypto';
import { canonicalJson, envelopeSigningText } from '../../fake-api/client.mjs';

export { canonicalJson };

export function signatureOf(env, key) {
  return crypto.createHmac('sha256', Buffer.from(key, 'utf8')).update(envelopeSigningText(env), 'utf8').digest('hex');
}

// The frames of one session in order: [{dir, frame}]. Throws on any breach.
export function checkEnvelopes(frames, key) {
  const problems = [];
  let open = 0;
  let lastSeq = -1;
  const envelopes = [];
  for (const { dir, frame } of frames) {
    if (dir === 'in' && frame.t === 'ops') {
      if (open > 0) problems.push(`envelope seq ${frame.env.seq} sent while another was unanswered`);
      open++;
      if (!(frame.env.seq > lastSeq)) problems.push(`seq ${frame.env.seq} after ${lastSeq}`);
      lastSeq = frame.env.seq;
      if (frame.env.sig !== signatureOf(frame.env, key)) problems.push(`seq ${frame.env.seq}: signature does not verify`);
      envelopes.push(frame.env);
    }
    if (dir === 'out' && (frame.t === 'ops_ack' || frame.t === 'ops_reject')) open = Math.max(0, open - 1);
  }
  return { envelopes, problems };
}
