import type { Editor } from '@tiptap/core';
import { EditorState, Selection, TextSelection } from '@tiptap/pm/state';
import { Node as PMNode } from '@tiptap/pm/model';
import { confirmedDocOf, confirmedPositionOf } from './carryOver';
import { pluginsWithFreshCollab } from '@/editor/collab';
import type { CollabStorage } from '@/editor/collab';
import { trackerOf } from '@/editor/provenance';

// The caret of `old` as it falls in `doc`: mapped back over the unconfirmed steps when
// `doc` is the confirmed document, else the same positions kept inside it.
function caretIn(old: EditorState, doc: PMNode): Selection {
  const confirmed = confirmedDocOf(old);
  const onConfirmed = !!confirmed && confirmed.eq(doc);
  const size = doc.content.size;
  const place = (pos: number) => Math.max(0, Math.min(size, (onConfirmed ? confirmedPositionOf(old, pos) : null) ?? pos));
  try {
    return TextSelection.between(doc.resolve(place(old.selection.anchor)), doc.resolve(place(old.selection.head)));
  } catch {
    return Selection.atStart(doc);
  }
}

// Gives the editor a new document and collaboration version in place: the editor and its
// page element stay, so the focus, the keys being typed and the typing record's keys held
// down go on; the caret keeps its place in the text. False when it cannot be done here.
export function takeDocument(editor: Editor, json: unknown, version: number, clientID: string): boolean {
  const old = editor.state;
  let doc: PMNode;
  try {
    // a node already read into this editor's schema is taken as it is
    doc = json instanceof PMNode && json.type.schema === editor.schema ? json : editor.schema.nodeFromJSON(json);
  } catch {
    return false;
  }
  const plugins = pluginsWithFreshCollab(old.plugins, editor.storage.collab as CollabStorage | undefined, version, clientID);
  if (!plugins) return false;
  // what was recorded for the old document's steps is the session's to carry over
  trackerOf(editor)?.reset();
  editor.view.updateState(EditorState.create({ doc, selection: caretIn(old, doc), plugins }));
  // what follows the editor's transactions (figures, toolbar, bubbles) reads the new document
  editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false));
  return true;
}
