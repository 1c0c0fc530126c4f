import { passwordBonus, passwordBonusRules, passwordRules, passwordStrength } from '@/contract/password';

export interface ChecklistRow {
  id: string;
  label: string;
  met: boolean;
  optional: boolean;
}

export interface ChecklistView {
  status: string;
  complete: boolean;
  /** Bar fill in per cent. */
  fill: number;
  tone: 'success' | 'warning' | 'muted';
  rows: ChecklistRow[];
}

export function checklistView(value: string): ChecklistView {
  const rows: ChecklistRow[] = [
    ...passwordRules.map((r) => ({ id: r.id, label: r.label, met: r.test(value), optional: false })),
    ...passwordBonusRules.map((r) => ({ id: r.id, label: r.label, met: value !== '' && r.test(value), optional: true })),
  ];
  const required = passwordRules.length;
  const met = rows.filter((r) => !r.optional && r.met).length;
  const share = passwordStrength(value);
  const complete = value !== '' && met === required;
  const extra = passwordBonus(value);
  const status = complete ? (extra === passwordBonusRules.length ? 'Strong' : 'Ready') : `${met} of ${required}`;
  const fill = Math.max(share * 100, value !== '' ? 8 : 0);
  const tone = complete ? 'success' : share > 0.5 ? 'warning' : 'muted';
  return { status, complete, fill, tone, rows };
}
