import { expect, it } from 'vitest';
import { withFields } from './documentFields';

it("lays what was heard over the reply's fields; a field laid over as undefined is gone", () => {
  const reply = { title: 'T', status: 'changes_requested', reviewNote: 'Shorter, please' };
  expect(withFields(reply, { status: 'in_review', reviewNote: undefined })).toEqual({ title: 'T', status: 'in_review' });
  expect(withFields(reply, null)).toEqual(reply);
  expect(reply.reviewNote).toBe('Shorter, please');
});
