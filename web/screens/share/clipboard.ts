// Writes plain text to the system clipboard; rejects when it cannot be reached.
export async function writeClipboardText(text: string): Promise<void> {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clipboard?.writeText) throw new Error('no clipboard');
  await clipboard.writeText(text);
}
