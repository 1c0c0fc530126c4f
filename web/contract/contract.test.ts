import { describe, expect, it } from 'vitest';
import {
  canGrantRole,
  documentCreateSchema,
  failedPasswordRules,
  formatTargetWords,
  hasPermission,
  hexColourOr,
  labelCreateSchema,
  isBlankSummary,
  isStrongPassword,
  languageCodeSchema,
  notificationText,
  passwordBonus,
  passwordSchema,
  passwordStrength,
  requestBody,
  signupSchema,
  summaryToDoc,
  targetWordsSchema,
} from '.';

describe('roles and permissions', () => {
  it.each([
    ['admin', 'workspace.members', true],
    ['editor', 'workspace.members', false],
    ['editor', 'reports.read', true],
    ['writer', 'document.create', false],
    [null, 'reports.read', false],
  ] as const)('%s holds %s: %s', (role, permission, expected) => {
    expect(hasPermission(role, permission)).toBe(expected);
  });

  it.each([
    ['admin', 'admin', true],
    ['editor', 'writer', true],
    ['editor', 'editor', false],
    ['writer', 'writer', false],
    [null, 'writer', false],
  ] as const)('%s may grant %s: %s', (granting, role, expected) => {
    expect(canGrantRole(granting, role)).toBe(expected);
  });
});

describe('password rules', () => {
  it('a six-character password with every kind is strong', () => {
    expect(isStrongPassword('aB3!xy')).toBe(true);
    expect(passwordStrength('aB3!xy')).toBe(1);
  });

  it('without a symbol only the symbol rule fails', () => {
    expect(failedPasswordRules('aB3xyz').map((r) => r.id)).toEqual(['symbol']);
  });

  it('a space or an accented letter counts as a symbol', () => {
    expect(failedPasswordRules('aB3 xy')).toEqual([]);
    expect(failedPasswordRules('aB3éxy')).toEqual([]);
  });

  it('201 characters fail the schema whatever they hold', () => {
    const long = 'aB3!' + 'x'.repeat(197);
    expect(long.length).toBe(201);
    expect(passwordSchema.safeParse(long).success).toBe(false);
    expect(passwordSchema.safeParse(long.slice(1)).success).toBe(true);
  });

  it('the schema explains what is missing', () => {
    const result = passwordSchema.safeParse('short');
    expect(result.success).toBe(false);
    expect(result.error?.issues[0].message).toBe(
      'Use at least 6 characters, with upper and lower case, a number and a symbol.',
    );
  });

  it('strength and bonus of an empty text are 0', () => {
    expect(passwordStrength('')).toBe(0);
    expect(passwordBonus('')).toBe(0);
    expect(passwordBonus('aaaaaaaaaaaa')).toBe(1);
    expect(passwordStrength('a')).toBe(0.2);
  });
});

describe('brief helpers', () => {
  it('a blank summary becomes one empty paragraph', () => {
    expect(summaryToDoc('  ')).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
    expect(summaryToDoc(42)).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
  });

  it('two or more line breaks split paragraphs, one stays in the text', () => {
    expect(summaryToDoc('one\n\n\ntwo').content?.map((p) => p.content?.[0].text)).toEqual(['one', 'two']);
    expect(summaryToDoc('one\ntwo').content).toEqual([{ type: 'paragraph', content: [{ type: 'text', text: 'one\ntwo' }] }]);
  });

  it('a rich summary passes unchanged', () => {
    const doc = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: ' ' }] }] };
    expect(summaryToDoc(doc)).toBe(doc);
    expect(isBlankSummary(doc)).toBe(true);
    expect(isBlankSummary('x')).toBe(false);
  });

  it('formats word targets in the locale', () => {
    const en = (n: number) => n.toLocaleString();
    expect(formatTargetWords({ min: 600, max: 1000 })).toBe(`${en(600)}-${en(1000)}`);
    expect(formatTargetWords({ min: 500, max: 500 })).toBe('500');
    expect(formatTargetWords(undefined)).toBeUndefined();
    expect(formatTargetWords(Number.NaN)).toBeUndefined();
  });

  it('refuses a maximum below the minimum', () => {
    const result = targetWordsSchema.safeParse({ min: 1000, max: 600 });
    expect(result.error?.issues[0].message).toBe('max must not be below min');
  });

  it('a new document needs its target and takes the default language', () => {
    const base = { title: 'T', dueAt: '2025-03-07T23:59:59.999Z', brief: { targetWords: { min: 1, max: 2 } } };
    expect(documentCreateSchema.parse(base).language).toBe('en-GB');
    expect(documentCreateSchema.safeParse({ ...base, brief: {} }).success).toBe(false);
  });

  it.each([
    ['en', true],
    ['en-GB', true],
    ['zh-Hant-TW', true],
    ['EN', false],
    ['en-GB-x-y', false],
    ['e', false],
  ])('language code %s: %s', (code, ok) => {
    const result = languageCodeSchema.safeParse(code);
    expect(result.success).toBe(ok);
    if (!ok) expect(result.error?.issues[0].message).toBe('not a language code');
  });
});

describe('notificationText', () => {
  it.each([
    [{ kind: 'comment_added', count: 1, subject: 'Essay' }, 'Somebody commented on Essay'],
    [{ kind: 'comment_added', count: 3, actor: 'Ana', subject: 'Essay' }, '3 new comments on Essay'],
    [{ kind: 'sent_back', actor: 'Ana', subject: 'Essay' }, 'Ana sent Essay back for more work'],
    [{ kind: 'document_available', actor: 'Ana', subject: 'Essay' }, 'Essay is free to edit'],
    [{ kind: 'something_new', subject: 'Essay' }, undefined],
  ])('%j', (n, text) => {
    expect(notificationText(n)).toBe(text);
  });
});

describe('label colours', () => {
  it.each([
    ['#1a2B3c', '#1a2B3c'],
    ['#fff', 'fallback'],
    ['#1234567', 'fallback'],
    ['red', 'fallback'],
    ['#1a2b3c;background:url(x)', 'fallback'],
    [' #1a2b3c', 'fallback'],
    [null, 'fallback'],
    [0x1a2b3c, 'fallback'],
  ])('%s is shown as %s', (value, expected) => {
    expect(hexColourOr(value, 'fallback')).toBe(expected);
  });
});

describe('request bodies', () => {
  it('sends what the schema reads: its defaults filled in, keys it does not know left out', () => {
    const built = { name: 'Urgent', extra: 'dropped' } as { name: string };
    expect(requestBody(labelCreateSchema, built)).toEqual({ name: 'Urgent', color: '#6b7280' });
  });

  it.each([
    ['a blank name', { email: 'a@b.test', password: 'A-strong-password-77', name: '   ' }],
    ['an address without a dot after the @', { email: 'a@b', password: 'A-strong-password-77', name: 'Ann' }],
    ['a weak password', { email: 'a@b.test', password: 'short', name: 'Ann' }],
  ])('sends a body with %s as it was built, for the server to refuse', (_, body) => {
    expect(requestBody(signupSchema, body)).toBe(body);
  });

  it('reads names and addresses as the server does', () => {
    const body = { email: ' a@b.test ', password: 'A-strong-password-77', name: ' Ann ' };
    expect(signupSchema.safeParse(body).success).toBe(true);
    expect(signupSchema.safeParse({ ...body, name: 'x'.repeat(201) }).success).toBe(false);
    expect(signupSchema.safeParse({ ...body, email: `${'a'.repeat(320)}@b.test` }).success).toBe(false);
  });
});
