import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { apiPath, apiRequest } from '@/services/api';
import { hitAt, mapHits } from './blocks';
import type { LintHit } from './blocks';
import { Checker } from './checker';
import type { CheckAnswer, SendCheck } from './checker';

export type { LintHit } from './blocks';
export { resetLintCheckers } from './checker';

interface LintState {
  hits: LintHit[];
  decorations: DecorationSet;
}

export const lintKey = new PluginKey<LintState>('mirel-lint');

function decorate(doc: EditorState['doc'], hits: LintHit[]): DecorationSet {
  return DecorationSet.create(
    doc,
    hits.map((h) => Decoration.inline(h.from, h.to, { class: `np-lint np-lint-${h.kind}`, title: h.message })),
  );
}

const sendCheck: SendCheck = (docId, blocks) =>
  apiRequest<CheckAnswer>(apiPath`/docs/${docId}/check`, { method: 'POST', body: { blocks } });

function sameHits(a: LintHit[], b: LintHit[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x.from !== y.from || x.to !== y.to || x.id !== y.id || x.kind !== y.kind || x.message !== y.message || x.checked !== y.checked) return false;
    if (x.suggestions.length !== y.suggestions.length || x.suggestions.some((s, j) => s !== y.suggestions[j])) return false;
  }
  return true;
}

export function lintPlugin(docId: string, send: SendCheck = sendCheck): Plugin<LintState> {
  return new Plugin<LintState>({
    key: lintKey,
    state: {
      init: (_, state) => ({ hits: [], decorations: DecorationSet.create(state.doc, []) }),
      apply(tr, value) {
        const placed = tr.getMeta(lintKey) as LintHit[] | undefined;
        if (placed) return { hits: placed, decorations: decorate(tr.doc, placed) };
        if (!tr.docChanged) return value;
        return { hits: mapHits(value.hits, tr.mapping), decorations: value.decorations.map(tr.mapping, tr.doc) };
      },
    },
    props: {
      decorations: (state) => lintKey.getState(state)?.decorations,
    },
    view(view) {
      const checker = new Checker(
        {
          doc: () => view.state.doc,
          place: (hits) => {
            if (view.isDestroyed) return;
            // the usual case after a key: the underlines already stand where the check puts them
            if (sameHits(lintKey.getState(view.state)?.hits ?? [], hits)) return;
            view.dispatch(view.state.tr.setMeta(lintKey, hits).setMeta('addToHistory', false));
          },
        },
        docId,
        send,
      );
      checker.schedule();
      return {
        update(v, prev) {
          if (v.state.doc !== prev.doc) checker.schedule();
        },
        destroy: () => checker.destroy(),
      };
    },
  });
}

export interface MirelLintOptions {
  docId: string;
}

// Underlines what the account's checker finds in the document's text.
export const mirelLint = Extension.create<MirelLintOptions>({
  name: 'mirelLint',
  addOptions: () => ({ docId: '' }),
  addProseMirrorPlugins() {
    return [lintPlugin(this.options.docId)];
  },
});

export function lintHitAt(editor: Editor, pos: number): LintHit | null {
  return hitAt(lintKey.getState(editor.state)?.hits ?? [], pos);
}

// The hit's range when it still holds the text that was checked, else null.
export function hitRangeIfUnchanged(editor: Editor, hit: LintHit): { from: number; to: number } | null {
  const doc = editor.state.doc;
  if (hit.from < 0 || hit.to > doc.content.size || hit.to <= hit.from) return null;
  return doc.textBetween(hit.from, hit.to, '', ' ') === hit.checked ? { from: hit.from, to: hit.to } : null;
}
