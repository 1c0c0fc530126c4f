import { Extension } from '@tiptap/core';
import { DOMSerializer, Fragment, Slice } from '@tiptap/pm/model';
import type { Mark, Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { caretPastBlock } from '@/editor/image';

export type FlagSeverity = 'low' | 'medium' | 'high';

export interface IntegrityFlag {
  type: string;
  severity: FlagSeverity;
  at: number;
  meta?: Record<string, unknown>;
}

interface Capture {
  docId: string;
  slice: Slice;
  from: number;
  to: number;
  atVersion: number;
  text: string;
}

export interface TakenCapture {
  text: string;
  from: number;
  to: number;
  atVersion: number;
  apply: (view: EditorView) => void;
}

export const noPasteKey = new PluginKey('mirel');

const pasteLikeInputs = new Set([
  'insertFromPaste', 'insertFromPasteAsQuotation', 'insertFromDrop', 'insertReplacementText', 'insertFromYank',
]);

// One clipboard for the whole page: text the writer copied or cut from one of their documents.
class InternalMoveClipboardImpl {
  private capture: Capture | null = null;

  set(capture: Capture | null) {
    this.capture = capture && capture.text ? capture : null;
  }

  clear() {
    this.capture = null;
  }

  waitingFor(docId: string): boolean {
    return !!this.capture && this.capture.docId === docId;
  }

  take(docId: string): TakenCapture | null {
    const c = this.capture;
    if (!c || (docId && docId !== c.docId)) return null;
    return {
      text: c.text,
      from: c.from,
      to: c.to,
      atVersion: c.atVersion,
      apply: (view) => {
        const tr = view.state.tr
          // as JSON: a rebuilt editor has a schema object of its own
          .replaceSelection(Slice.fromJSON(view.state.schema, c.slice.toJSON()))
          .setMeta('provenanceSource', 'internal_move')
          .setMeta('moveSrc', { from: c.from, to: c.to, atVersion: c.atVersion, text: c.text })
          .scrollIntoView();
        view.dispatch(tr);
        // a picture moved in is not left selected for the next key to replace; a paragraph
        // the page adds after it is the page's own change, not part of the move
        const after = caretPastBlock(view.state.tr);
        if (after.selectionSet) view.dispatch(after.docChanged ? after.setMeta('provenanceSource', 'toolbar') : after);
      },
    };
  }
}

export const InternalMoveClipboard = new InternalMoveClipboardImpl();

function withoutComments(fragment: Fragment): Fragment {
  const nodes: PMNode[] = [];
  fragment.forEach((node) => {
    const marks = node.marks.filter((m: Mark) => m.type.name !== 'comment');
    const content = node.isLeaf ? node.content : withoutComments(node.content);
    nodes.push(node.isText ? node.mark(marks) : node.type.create(node.attrs, content, marks));
  });
  return Fragment.fromArray(nodes);
}

export function captureSelectionForMove(view: EditorView, docId: string): { text: string; html: string } | null {
  const { selection, doc, schema } = view.state;
  if (selection.empty) return null;
  const raw = selection.content();
  const slice = new Slice(withoutComments(raw.content), raw.openStart, raw.openEnd);
  const holder = document.createElement('div');
  holder.appendChild(DOMSerializer.fromSchema(schema).serializeFragment(slice.content));
  const text = doc.textBetween(selection.from, selection.to, '\n', '\n');
  InternalMoveClipboard.set({ docId, slice, from: selection.from, to: selection.to, atVersion: 0, text });
  return { text, html: holder.innerHTML };
}

export async function writeSystemClipboard(data: { text: string; html: string }): Promise<boolean> {
  const clipboard = navigator.clipboard;
  try {
    if (clipboard && typeof ClipboardItem !== 'undefined' && clipboard.write) {
      await clipboard.write([
        new ClipboardItem({
          'text/plain': new Blob([data.text], { type: 'text/plain' }),
          'text/html': new Blob([data.html], { type: 'text/html' }),
        }),
      ]);
      return true;
    }
  } catch {
    // fall back to plain text below
  }
  try {
    await clipboard.writeText(data.text);
    return true;
  } catch {
    return false;
  }
}

export interface NoPasteOptions {
  docId: string;
  onBlocked: (flag: IntegrityFlag) => void;
}

function flag(type: string, severity: FlagSeverity, meta?: Record<string, unknown>): IntegrityFlag {
  return meta ? { type, severity, at: Date.now(), meta } : { type, severity, at: Date.now() };
}

export const noPaste = Extension.create<NoPasteOptions>({
  name: 'noPaste',
  priority: 1000,

  addOptions() {
    return { docId: '', onBlocked: () => {} };
  },

  addProseMirrorPlugins() {
    const options = this.options;
    const block = (f: IntegrityFlag) => options.onBlocked(f);
    return [
      new Plugin({
        key: noPasteKey,
        props: {
          transformPastedHTML: () => '',
          transformPastedText: () => '',
          handleDOMEvents: {
            paste: (view, event) => {
              // Handled here so no other handler (the editor's own paste included) ever sees it.
              event.preventDefault();
              // a read-only editor takes nothing in: not while reconnecting, not without holding
              if (!view.editable) return true;
              const taken = InternalMoveClipboard.waitingFor(options.docId) ? InternalMoveClipboard.take(options.docId) : null;
              if (taken) {
                taken.apply(view);
              } else {
                block(flag('paste_blocked', 'low', { hasFiles: (event.clipboardData?.files?.length ?? 0) > 0 }));
              }
              return true;
            },
            dragover: (_view, event) => {
              event.preventDefault();
              return true;
            },
            dragenter: (_view, event) => {
              event.preventDefault();
              return true;
            },
            drop: (_view, event) => {
              event.preventDefault();
              block(flag('drop_blocked', 'low'));
              return true;
            },
            auxclick: (_view, event) => {
              if (event.button !== 1) return false;
              event.preventDefault();
              block(flag('paste_blocked', 'low', { vector: 'primary_selection' }));
              return true;
            },
            mousedown: (_view, event) => {
              // Some platforms paste the primary selection on the press itself.
              if (event.button !== 1) return false;
              event.preventDefault();
              return false;
            },
            beforeinput: (_view, event) => {
              const type = (event as InputEvent).inputType;
              if (!pasteLikeInputs.has(type)) return false;
              if (InternalMoveClipboard.waitingFor(options.docId)) return false;
              event.preventDefault();
              block(flag('paste_blocked', 'medium', { inputType: type }));
              return true;
            },
            copy: (view, event) => {
              const captured = captureSelectionForMove(view, options.docId);
              if (!captured) return false;
              event.clipboardData?.setData('text/html', captured.html);
              event.clipboardData?.setData('text/plain', captured.text);
              event.preventDefault();
              return true;
            },
            cut: (view, event) => {
              const captured = captureSelectionForMove(view, options.docId);
              if (!captured) {
                if (!view.editable) event.preventDefault();
                return !view.editable;
              }
              event.clipboardData?.setData('text/html', captured.html);
              event.clipboardData?.setData('text/plain', captured.text);
              event.preventDefault();
              // read-only: a cut copies and removes nothing
              if (!view.editable) return true;
              view.dispatch(view.state.tr.deleteSelection().setMeta('provenanceSource', 'internal_move').scrollIntoView());
              return true;
            },
          },
        },
      }),
    ];
  },
});
