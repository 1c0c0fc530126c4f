import { z } from 'zod';

export const passwordMinLength = 6;
export const passwordMaxLength = 200;

export interface PasswordRule {
  id: string;
  label: string;
  test: (text: string) => boolean;
}

export const passwordRules: readonly PasswordRule[] = [
  { id: 'length', label: `${passwordMinLength} characters or more`, test: (t) => t.length >= passwordMinLength },
  { id: 'lower', label: 'a lower-case letter', test: (t) => /[a-z]/.test(t) },
  { id: 'upper', label: 'an upper-case letter', test: (t) => /[A-Z]/.test(t) },
  { id: 'digit', label: 'a number', test: (t) => /[0-9]/.test(t) },
  { id: 'symbol', label: 'a symbol, like ! or ?', test: (t) => /[^A-Za-z0-9]/.test(t) },
];

// Met rules here never block a password.
export const passwordBonusRules: readonly PasswordRule[] = [
  { id: 'longer', label: '12 characters or more', test: (t) => t.length >= 12 },
];

export const passwordMessage = `Use at least ${passwordMinLength} characters, with upper and lower case, a number and a symbol.`;

export function failedPasswordRules(text: string): PasswordRule[] {
  return passwordRules.filter((rule) => !rule.test(text));
}

export function isStrongPassword(text: string): boolean {
  return failedPasswordRules(text).length === 0;
}

export function passwordStrength(text: string): number {
  if (!text) return 0;
  return (passwordRules.length - failedPasswordRules(text).length) / passwordRules.length;
}

export function passwordBonus(text: string): number {
  if (!text) return 0;
  return passwordBonusRules.filter((rule) => rule.test(text)).length;
}

export const passwordSchema = z
  .string()
  .max(passwordMaxLength, passwordMessage)
  .refine(isStrongPassword, passwordMessage);
