// The document's fields as the session's reply gave them, with what was heard or set since
// laid over them; a field laid over as undefined is gone.
export function withFields(base: Record<string, unknown> | undefined, overlay: Record<string, unknown> | null): Record<string, unknown> {
  const fields: Record<string, unknown> = { ...(base ?? {}) };
  for (const [k, v] of Object.entries(overlay ?? {})) {
    if (v === undefined) delete fields[k];
    else fields[k] = v;
  }
  return fields;
}
