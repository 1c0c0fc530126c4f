export { LintHitCard } from './LintHitCard';
export type { LintHitCardProps } from './LintHitCard';
export { DictionaryDialog } from './DictionaryDialog';
export { useCheckerCard } from './useCheckerCard';
