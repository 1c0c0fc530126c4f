import { useState } from 'react';
import type { Editor } from '@tiptap/core';
import { hitRangeIfUnchanged, resetLintCheckers } from '@/editor/lint';
import type { LintHit } from '@/editor/lint';

export interface CheckerCardAt {
  hit: LintHit;
  at: { x: number; y: number };
}

// The card of the underline the writer clicked, and what its buttons do.
export function useCheckerCard(editor: Editor | null, canEdit: boolean, notify: (text: string, kind: 'info' | 'warn') => void) {
  const [card, setCard] = useState<CheckerCardAt | null>(null);

  const apply = (suggestion: string) => {
    if (!editor || !card || !canEdit) return;
    // the text may have changed under the card: then the suggestion no longer fits
    const range = hitRangeIfUnchanged(editor, card.hit);
    setCard(null);
    if (!range) return;
    const { from, to } = range;
    const chain = editor.chain().focus().setMeta('provenanceSource', 'autocorrect');
    // inserted as plain text: a suggestion is the checker's answer, never markup
    (suggestion ? chain.command(({ tr }) => (tr.insertText(suggestion, from, to), true)) : chain.deleteRange({ from, to })).run();
  };

  const ignored = (kind: 'word' | 'lint') => {
    resetLintCheckers();
    notify(kind === 'word' ? 'Added to your dictionary.' : 'That suggestion will not be made again.', 'info');
    setCard(null);
  };

  return { card, setCard, apply, ignored, dismiss: () => setCard(null) };
}
