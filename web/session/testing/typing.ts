import type { TypingWindow } from '@/editor/provenance';

// A stretch of typing made of `steps` steps and `keyCount` keys, as the typing record holds it.
export const typingWindow = (steps: number, keyCount: number, moveSrc: TypingWindow['moveSrc'] = null): TypingWindow => ({
  keyCount,
  inputTypes: ['insertText'],
  tsFirst: 1,
  tsLast: 2,
  composing: false,
  source: null,
  moveSrc,
  steps,
});
