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

const within = (issue, at) => {
  const path = issue.path.join('.');
  return path === at || path.startsWith(`${at}.`);
};

// The whole value as the schema reads it (unknown keys left out, defaults filled in).
// When it refuses, the first of `refusals` that one of its issues meets answers:
// { at: a field's dotted path ('' for the value itself; none for any), when: a test of
// the issue, message: a text or a function of the issue, code, status }.
export function readBody(schema, value, refusals) {
  const read = schema.safeParse(value);
  if (read.success) return read.data;
  const { issues } = read.error;
  for (const { at, when = () => true, message, code = 'invalid', status = 400 } of refusals) {
    const issue = issues.find((i) => (at === undefined || within(i, at)) && when(i));
    if (issue) throw new ApiFail(status, code, typeof message === 'function' ? message(issue) : message);
  }
  throw new ApiFail(400, 'invalid', issues.some((i) => i.path.length === 0) ? 'The body must be an object.' : issues[0].message);
}
