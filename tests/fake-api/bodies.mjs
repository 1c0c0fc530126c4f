// Request bodies read with the client's own schemas, so the page and the fake
// hold one rule for each field; a refusal keeps the fake's own code and text.
import { ApiFail } from './store.mjs';

// The value as the schema reads it; 400 with the code and message given when it refuses.
export function readField(schema, value, message, code = 'invalid') {
  const read = schema.safeParse(value);
  if (!read.success) throw new ApiFail(400, code, message);
  return read.data;
}

export const fits = (schema, value) => schema.safeParse(value).success;
