// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { integrityReportSchema } from '@/contract';
import { IntegrityReport } from './IntegrityReport';

afterEach(cleanup);

it('a report of odd fields shows what it can: "-" for figures, no badge for an unreadable level', () => {
  const report = integrityReportSchema.parse({ score: '90', confidence: 3, summary: 'Steady drafting.', characters: 800, edits: null, signals: [{ key: 'rhythm', label: 'Rhythm', score: 80 }] });
  const { container } = render(<IntegrityReport entries={[{ authorId: 'u1', name: 'Wade', report }]} />);
  expect(container.querySelector('[data-testid="integrity-score"]')?.textContent).toBe('-');
  expect(container.querySelector('[data-testid="confidence"]')).toBeNull();
  expect(container.textContent).toContain('Steady drafting.');
  expect(container.textContent).toContain('800 characters written · - edits examined');
  expect(container.querySelector('[data-signal="rhythm"]')?.getAttribute('data-band')).toBe('success');
});
