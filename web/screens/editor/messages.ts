// The texts of the editor page's toasts: what the server refused, the holder and the takeover, a paste.
export const rejectMessages: Record<string, string> = {
  rate: 'That was more text than the server accepts in one stretch, so it was not saved. Give it a moment and carry on.',
  burst: 'That much text arrived at once for it to have been written here, so it was not saved.',
  paste_input_type: 'That looked like a paste, so it was not saved.',
  forbidden: 'The server would not accept that change.',
  reconcile_failed: 'That move could not be matched to text this document already had, so it was not saved.',
  timing_implausible: 'The timing of that change did not match what the server observed, so it was not saved.',
  sig_invalid: 'That change could not be verified as coming from this app.',
  malformed: 'That change could not be applied.',
  server_error: 'The server had a problem saving that, so it was not saved. Your other work is safe - carry on and it will sync.',
};

export function rejectMessage(reason: string): string | null {
  if (reason === 'stale_version') return null;
  return rejectMessages[reason] ?? `The server refused that change (${reason}).`;
}

export type ToastKind = 'info' | 'warn';

export function takeoverMessage(outcome: string, byName?: string | null): { kind: ToastKind; text: string } | null {
  const name = byName || 'They';
  switch (outcome) {
    case 'granted': return { kind: 'info', text: 'The document is yours. Carry on.' };
    case 'freed': return { kind: 'info', text: 'It came free, so it is yours.' };
    case 'rejected': return { kind: 'warn', text: `${name} is still working. You can ask again in a couple of minutes, or sooner if they stop.` };
    case 'denied': return { kind: 'warn', text: `${name} did not answer. You can ask again straight away.` };
    case 'holder_returned': return { kind: 'warn', text: `${name} went back to work, so it stays with them. You can ask again straight away.` };
    case 'superseded': return { kind: 'warn', text: `${name} took the document, so your request went with it.` };
    case 'busy': return { kind: 'warn', text: 'Somebody else is already asking. Try again once that is settled.' };
    case 'refused': return { kind: 'warn', text: 'You cannot ask for this document right now.' };
    default: return null;
  }
}

export function holderLostMessage(reason: string, byName?: string | null): string | null {
  const name = byName || 'Somebody';
  switch (reason) {
    case 'accepted': return `You handed the document to ${name}. Your work is saved.`;
    case 'timed_out': return `${name} took over while you were away. Everything you wrote is saved.`;
    case 'admin': return `${name} took over this document. Everything you wrote is saved.`;
    case 'permission': return 'You no longer have edit access to this document.';
    default: return null;
  }
}

export const pasteFirstMessage = 'Pasting is disabled here. You can still cut and move text you have written yourself.';
export const pasteLaterMessage = 'Pasting is disabled in this document.';
