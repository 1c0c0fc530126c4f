import { getBridge, type MirelBridge } from './bridge';

// The shell's commands the page calls: what each takes and what it answers.
// Answers still come from outside the page: callers check their shape.
export interface ShellCommands {
  // The account API through the shell, which holds the tokens; the answer is the server's.
  api_call: { args: { method: string; path: string; body: unknown }; answer: unknown };
  log_line: { args: { line: string }; answer: null };
  clear_session: { args: Record<string, never>; answer: null };
  // The envelope's signature (hex) with the document session's key.
  sign_envelope: { args: { sessionId: string; payload: string }; answer: string };
  // The socket's generation: each later call names the socket it means.
  doc_connect: { args: { url: string }; answer: number };
  doc_send: { args: { text: string; generation: number }; answer: null };
  doc_disconnect: { args: { generation: number }; answer: null };
  // The path saved to, or null when the writer cancelled the save dialog.
  save_export: { args: { filename: string; data: string }; answer: string | null };
  font_css: { args: { family: string }; answer: string };
  // The catalogue as the font service last fetched it.
  font_catalogue: { args: Record<string, never>; answer: unknown };
}

export type ShellCommand = keyof ShellCommands;
export type ShellArgs<C extends ShellCommand> = ShellCommands[C]['args'];
export type ShellAnswer<C extends ShellCommand> = ShellCommands[C]['answer'];

// Calls a command through the bridge (the one given, or the page's); rejects
// when there is none. A bridge that throws at once still throws here.
export function callShell<C extends ShellCommand>(
  command: C,
  args: ShellArgs<C>,
  bridge: MirelBridge | undefined = getBridge(),
): Promise<ShellAnswer<C>> {
  if (!bridge) return Promise.reject(new Error(`no shell bridge for ${command}`));
  return bridge.core.invoke(command, args) as Promise<ShellAnswer<C>>;
}
