import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { apiPath, apiRequest } from '@/services/api';
import { hitAt, mapHits } from './blocks';
import type { DocRange, LintHit } from './blocks';
import { covers, shownRange } from './shown';
import { Checker } from './checker';
import type { CheckAnswer, SendCheck } from './checker';

export type { LintHit } from './blocks';
export { resetLintCheckers } from './checker';

// Only the underlines near what the window shows are drawn: a long document can
// hold tens of thousands of findings, and each drawn one splits the text into
// more nodes, which the browser walks again on every key.
interface LintState {
  hits: LintHit[];
  decorations: DecorationSet;
  // the part of the document the hits were placed for; null for all of it
  shown: DocRange | null;
}

interface Placed {
  hits: LintHit[];
  shown: DocRange | null;
}

// a window height above and below the shown part is underlined ahead of scrolling
const shownMargin = 1;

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

function sameRange(a: DocRange | null, b: DocRange | null): boolean {
  return a === b || (!!a && !!b && a.from === b.from && a.to === b.to);
}

export function lintPlugin(docId: string, send: SendCheck = sendCheck): Plugin<LintState> {
  return new Plugin<LintState>({
    key: lintKey,
    state: {
      init: (_, state) => ({ hits: [], decorations: DecorationSet.create(state.doc, []), shown: null }),
      apply(tr, value) {
        const placed = tr.getMeta(lintKey) as Placed | undefined;
        if (placed) return { hits: placed.hits, decorations: decorate(tr.doc, placed.hits), shown: placed.shown };
        if (!tr.docChanged) return value;
        const shown = value.shown && { from: tr.mapping.map(value.shown.from, -1), to: tr.mapping.map(value.shown.to, 1) };
        return { hits: mapHits(value.hits, tr.mapping), decorations: value.decorations.map(tr.mapping, tr.doc), shown };
      },
    },
    props: {
      decorations: (state) => lintKey.getState(state)?.decorations,
    },
    view(view) {
      const checker = new Checker(
        {
          doc: () => view.state.doc,
          shown: () => shownRange(view, shownMargin),
          place: (hits, shown) => {
            if (view.isDestroyed) return;
            const held = lintKey.getState(view.state);
            // the usual case after a key: the underlines already stand where the check puts them
            if (held && sameHits(held.hits, hits) && sameRange(held.shown, shown)) return;
            const placed: Placed = { hits, shown };
            view.dispatch(view.state.tr.setMeta(lintKey, placed).setMeta('addToHistory', false));
          },
        },
        docId,
        send,
      );
      checker.schedule();
      // Scrolled beyond what is underlined: the cached findings there are drawn, once a frame.
      let frame = 0;
      const onScroll = () => {
        if (frame) return;
        frame = requestAnimationFrame(() => {
          frame = 0;
          if (view.isDestroyed) return;
          const held = lintKey.getState(view.state)?.shown ?? null;
          if (held && !covers(held, shownRange(view, 0))) checker.placeNow();
        });
      };
      document.addEventListener('scroll', onScroll, { capture: true, passive: true });
      window.addEventListener('resize', onScroll);
      return {
        update(v, prev) {
          if (v.state.doc !== prev.doc) checker.schedule();
        },
        destroy: () => {
          document.removeEventListener('scroll', onScroll, { capture: true });
          window.removeEventListener('resize', onScroll);
          cancelAnimationFrame(frame);
          checker.destroy();
        },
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
