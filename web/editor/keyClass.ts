import type { KeyClass } from '@/contract';

export type { KeyClass };

const navKeys = new Set(['Home', 'End', 'PageUp', 'PageDown']);
const modKeys = new Set(['Shift', 'Control', 'Alt', 'Meta']);

export function keyClassOf(key: string): KeyClass {
  if (key === 'Backspace') return 'backspace';
  if (key === 'Delete') return 'delete';
  if (key === 'Enter') return 'enter';
  if (key === ' ' || key === 'Spacebar') return 'space';
  if (key.startsWith('Arrow') || navKeys.has(key)) return 'nav';
  if (modKeys.has(key)) return 'mod';
  if (key.length === 1) {
    if (key >= '0' && key <= '9') return 'digit';
    if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) return 'letter';
    return 'punct';
  }
  return 'other';
}
