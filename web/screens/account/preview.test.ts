import { describe, expect, it } from 'vitest';
import { deletedHeading, documentCount, formFrom, keepAdvice, keptHeading, readBusiness, readPreview, takesOver, updateBody } from './preview';

describe('the details form', () => {
  it('fills nulls as empty texts and sends blanks back as null, trimmed', () => {
    const form = formFrom(readBusiness({ business: { name: 'Demo Press', billingPhone: null, billingAddress: 'Quay 1', taxId: null, billingEmail: 'a@b.test' } }));
    expect(form).toEqual({ name: 'Demo Press', billingPhone: '', billingAddress: 'Quay 1', taxId: '' });
    expect(updateBody({ name: '  New name ', billingPhone: '   ', billingAddress: ' Quay 2\n', taxId: '' })).toEqual({
      name: 'New name',
      billingPhone: null,
      billingAddress: 'Quay 2',
      taxId: null,
    });
  });

  it('reads a hostile answer as plain, bounded texts', () => {
    expect(readBusiness({ business: { name: 5, billingPhone: { x: 1 }, billingAddress: 'a'.repeat(5000) } })).toMatchObject({
      name: '',
      billingPhone: null,
      billingEmail: '',
    });
    expect(readBusiness(null).name).toBe('');
    expect(readPreview({ deleted: [{ id: 'w', name: 'W', documents: 'many' }], kept: 'no' })).toEqual({ deleted: [{ id: 'w', name: 'W', documents: 0 }], kept: [] });
  });
});

describe('the deletion preview texts', () => {
  it.each([
    [1, '1 workspace would be deleted permanently - no admin would be left', '1 document', 'To keep it, make somebody else an admin there first.', '1 workspace would carry on without you'],
    [3, '3 workspaces would be deleted permanently - no admin would be left', '3 documents', 'To keep any of them, make somebody else an admin there first.', '3 workspaces would carry on without you'],
  ])('for %d', (n, heading, docs, advice, kept) => {
    expect(deletedHeading(n)).toBe(heading);
    expect(documentCount(n)).toBe(docs);
    expect(keepAdvice(n).startsWith(advice)).toBe(true);
    expect(keptHeading(n)).toBe(kept);
  });

  it.each([
    [['Eddie Editor'], 'Eddie Editor takes over'],
    [['A', 'B', 'C'], '3 admins takes over'],
    [['A', 'B'], '2 admins takes over'],
  ])('%o: %s', (admins, text) => {
    expect(takesOver(admins)).toBe(text);
  });
});
