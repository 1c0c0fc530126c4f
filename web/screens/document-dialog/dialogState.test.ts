import { describe, expect, it } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { summaryToDoc } from '@/contract';
import { briefContent } from '@/editor/briefExtensions';
import { assignBody, createBody, dayBounds, openingFields, updateBody, validate, type DialogFields } from './dialogState';
import { documentCreateSchema } from '@/contract';

const NOW = new Date('2026-03-10T12:00:00Z');
const ME = 'u-me';

describe('opening the dialog', () => {
  it('starts a new document today (UTC) with the person as editor and the default length', () => {
    const f = openingFields(undefined, ME, new Date('2026-03-10T23:30:00-05:00'));
    expect(f).toMatchObject({ title: '', language: 'en-GB', length: [600, 1000], references: [''], startDay: '2026-03-11', dueDay: '', writer: '', editor: ME, editorAtOpening: '' });
  });

  it('reads a stored document, with odd fields falling back', () => {
    const f = openingFields(
      {
        id: 'd1',
        title: 'T',
        brief: { summary: 'A\n\nB', targetWords: 800, references: ['https://a.test', '', 7, null] },
        startAt: '2026-03-01T00:00:00.000Z',
        dueAt: 'not a time',
        assignees: [{ userId: 'e', role: 'editor' }, { userId: 'w' }, 'junk'],
        labels: [{ id: 'l1' }, { name: 'no id' }],
      },
      ME,
      NOW,
    );
    expect(f).toMatchObject({ summary: 'A\n\nB', length: [600, 1000], references: ['https://a.test', '7'], startDay: '2026-03-01', dueDay: '', writer: 'w', editor: 'e', editorAtOpening: 'e', labelIds: ['l1'] });
  });
});

describe('day bounds', () => {
  it.each([
    // stored start, chosen start, earliest start, earliest due
    ['', '2026-03-10', '2026-03-10', '2026-03-10'],
    ['', '2026-03-20', '2026-03-10', '2026-03-20'],
    ['2026-02-01', '2026-02-01', '2026-02-01', '2026-02-01'],
    ['2026-02-01', '', '2026-02-01', '2026-02-01'],
    ['2026-02-01', '2026-02-05', '2026-02-01', '2026-02-05'],
  ])('stored %s, chosen %s: start from %s, due from %s', (stored, chosen, startMin, dueMin) => {
    expect(dayBounds(stored, chosen, NOW)).toEqual({ startMin, dueMin });
  });
});

const base: DialogFields = { ...openingFields(undefined, ME, NOW), title: ' Launch ', dueDay: '2026-03-10', writer: 'w' };

describe('saving', () => {
  it.each<[Partial<DialogFields>, boolean, string | null]>([
    [{ title: '   ' }, true, 'Give the document a title.'],
    [{ dueDay: '' }, true, 'Give the document a deadline.'],
    [{ writer: '' }, true, 'Choose who is writing it.'],
    [{ writer: '', dueDay: '' }, false, null],
    [{ startDay: '2026-03-11' }, true, 'The deadline is before the start date.'],
    [{ startDay: '2026-03-10' }, true, null],
  ])('%o (creating %s) → %s', (change, creating, error) => {
    expect(validate({ ...base, ...change }, creating)).toBe(error);
  });

  it('creates with UTC day bounds, the seats and no empty links', () => {
    expect(createBody({ ...base, references: ['  ', ' https://a.test '], labelIds: ['l1'] })).toEqual({
      title: 'Launch',
      brief: { summary: '', targetWords: { min: 600, max: 1000 }, references: ['https://a.test'] },
      startAt: '2026-03-10T00:00:00.000Z',
      dueAt: '2026-03-10T23:59:59.999Z',
      language: 'en-GB',
      writerId: 'w',
      editorId: ME,
      labelIds: ['l1'],
    });
    expect(createBody({ ...base, references: [' '] }).brief).not.toHaveProperty('references');
  });

  it('keeps a rich summary whole when the body is read through its schema', () => {
    const id = (n: number) => `30000000-0000-4000-8000-00000000000${n}`;
    const summary = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Angle' }] }] };
    const body = createBody({ ...base, summary, writer: id(1), editor: id(2), labelIds: [id(3)] });
    expect(body).toEqual({
      title: 'Launch',
      brief: { summary, targetWords: { min: 600, max: 1000 } },
      startAt: '2026-03-10T00:00:00.000Z',
      dueAt: '2026-03-10T23:59:59.999Z',
      language: 'en-GB',
      writerId: id(1),
      editorId: id(2),
      labelIds: [id(3)],
    });
    expect(documentCreateSchema.safeParse(body).success).toBe(true);
    expect(updateBody({ ...base, summary, labelIds: [id(3)] }, false)).toMatchObject({ brief: { summary }, labelIds: [id(3)] });
  });

  it('saves the removal of every link as an empty list, and empty days as null', () => {
    const body = updateBody({ ...base, references: [''], startDay: '', dueDay: '' }, true);
    expect(body).toMatchObject({ brief: { references: [] }, startAt: null, dueAt: null });
    expect(updateBody({ ...base, references: [''] }, false).brief).not.toHaveProperty('references');
  });

  it.each([
    // writer now, writer at opening, editor now, editor at opening, role, body
    ['w', 'w', 'e', 'e', 'admin', null],
    ['', 'w', 'e', 'e', 'admin', { writerId: null }],
    ['w2', 'w', 'e2', 'e', 'admin', { writerId: 'w2', editorId: 'e2' }],
    ['w', 'w', 'e2', 'e', 'editor', null],
    ['w', 'w', '', '', 'admin', null],
  ])('assigns writer %s (was %s), editor %s (was %s) as %s', (writer, writerAtOpening, editor, editorAtOpening, role, body) => {
    expect(assignBody({ ...base, writer, writerAtOpening, editor, editorAtOpening }, role)).toEqual(body);
  });
});

describe('the brief summary', () => {
  it.each<[unknown, unknown]>([
    ['A\n\nB', { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'A' }] }, { type: 'paragraph', content: [{ type: 'text', text: 'B' }] }] }],
    ['', { type: 'doc', content: [{ type: 'paragraph' }] }],
    // A node this model does not hold is read as its text, not dropped or refused.
    [{ type: 'doc', content: [{ type: 'image', attrs: { src: 'javascript:x' } }, { type: 'heading', content: [{ type: 'text', text: 'Hi' }] }] }, { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Hi' }] }] }],
  ])('%j loads as %j', (summary, doc) => {
    expect(briefContent(summaryToDoc(summary) as JSONContent)).toEqual(doc);
  });
});
