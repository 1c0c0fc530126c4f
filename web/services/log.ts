import { getBridge } from './bridge';
import { callShell } from './shell';

const maxLineLength = 2000;

// Lines may carry values from documents (the model quotes text in its errors,
// and values are written as JSON): quoted text never reaches the log, and a
// line is cut at a bounded length.
export function logSafeLine(line: string): string {
  const redacted = line.replace(/"(?:[^"\\]|\\.)*(?:"|$)/gs, '"…"');
  return redacted.length > maxLineLength ? `${redacted.slice(0, maxLineLength)}…` : redacted;
}

// One line for the shell's log (desktop only; the browser mode writes nothing).
export function webLog(line: string): void {
  const bridge = getBridge();
  if (!bridge) return;
  try {
    callShell('log_line', { line: logSafeLine(line) }, bridge).catch(() => {});
  } catch {
    // a line that cannot be delivered is dropped
  }
}

export function formatLogValue(value: unknown): string {
  if (value instanceof Error) return `${value.name}: ${value.message}`;
  if (typeof value === 'string') return value;
  try {
    const text = JSON.stringify(value);
    return text === undefined ? '' : text;
  } catch {
    return String(value);
  }
}

// Share and invitation tokens in the fragment are secrets: the log never holds them.
export function redactAddress(href: string): string {
  return href.replace(/#\/(shared|invite)\/[^/?#&]+/, '#/$1/…');
}

let started = false;

export function startWebLog(): void {
  if (started || !getBridge()) return;
  started = true;
  const bridge = getBridge()!;
  webLog(`boot: ${redactAddress(window.location.href)}`);
  webLog(`globals: ${Object.keys(bridge).join(',')}`);

  for (const name of ['error', 'warn'] as const) {
    const original = console[name].bind(console);
    console[name] = (...args: unknown[]) => {
      webLog(`${name}: ${args.map(formatLogValue).join(' ')}`);
      original(...args);
    };
  }
  window.addEventListener('error', (event) => {
    webLog(`uncaught: ${event.message} @ ${event.filename}:${event.lineno}`);
  });
  window.addEventListener('unhandledrejection', (event) => {
    webLog(`unhandled: ${formatLogValue(event.reason)}`);
  });
}
