import { getBridge } from './bridge';
import { callShell } from './shell';
import { webLog } from './log';

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return typeof reason === 'string' ? reason : String(reason);
}

// The shell signs with the document session's key; the browser never signs.
// Nothing (or an empty text) means the envelope goes unsigned.
export async function signPayload(sessionId: string, payload: string): Promise<string | undefined> {
  const bridge = getBridge();
  if (!bridge) return undefined;
  try {
    const signature = await callShell('sign_envelope', { sessionId, payload }, bridge);
    if (typeof signature === 'string' && signature) return signature;
    webLog('[sync] signing failed: no signature in the answer');
    return undefined;
  } catch (reason) {
    // The shell's error text only: never the payload, the session or the key.
    webLog(`[sync] signing failed: ${reasonText(reason)}`);
    return undefined;
  }
}
