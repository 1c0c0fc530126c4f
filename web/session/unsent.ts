// The texts that did not save: the bar's list, what the page keeps in its storage for the
// writer's return, and which of the editor's steps are unconfirmed, each with its reason.
import { getVersion } from '@tiptap/pm/collab';
import type { Node as PMNode } from '@tiptap/pm/model';
import { documentSchema } from '@/editor/extensions';
import type { Carry } from './carry';
import { confirmedDocOf, unconfirmedSteps, unsentTextOf, withoutRefused } from './carryOver';
import { putBackText } from './editorSteps';
import { docDigest, forgetKeptText, keepText, keptTextOf } from './keptText';
import type { KeptText, KeptTextKey } from './keptText';
import type { SessionReply, SessionEditor, UnsentCause, UnsentText } from './types';

const unsentLimit = 50;
const mergeUnsentMs = 10_000;

// The text of a document, blocks a line each: what tells whether the server holds a text.
function textDigest(doc: PMNode): string {
  return docDigest(doc.textBetween(0, doc.content.size, '\n', '\ufffc'));
}

// The bar's texts with one more; an empty text adds nothing and gives the same list back.
export function withUnsent(list: UnsentText[], text: string, cause: UnsentCause, at: number, nextId: () => number, merge = true): UnsentText[] {
  if (!text) return list;
  const last = list[list.length - 1];
  // one refusal after another of one kind reads as one stretch of text
  if (merge && last && JSON.stringify(last.cause) === JSON.stringify(cause) && at - last.at < mergeUnsentMs) {
    return [...list.slice(0, -1), { ...last, text: last.text + text, at }];
  }
  return [...list, { id: nextId(), text, cause, at }].slice(-unsentLimit);
}

// Every text not confirmed, each with its own reason: those on the bar, the refused
// steps a rebuild has yet to take out, the envelope whose answer never came (with the
// document the server would have if it took it) and what was never sent.
// `uncertain`: how many of the editor's first unconfirmed steps went out unanswered.
export function unconfirmedTexts(
  list: readonly UnsentText[],
  carry: Carry | null,
  editor: SessionEditor | null,
  uncertain: number,
  cause: UnsentCause,
): KeptText[] {
  const texts: KeptText[] = list.map((u) => ({ text: u.text, cause: u.cause }));
  if (!editor) return texts;
  const state = carry?.state ?? editor.state;
  const steps = unconfirmedSteps(state);
  const push = (text: string, why: UnsentCause, extra: Pick<KeptText, 'heldIf' | 'continues'> = {}) => {
    if (text) texts.push({ text, cause: why, ...(extra.heldIf ? { heldIf: extra.heldIf } : {}), ...(extra.continues ? { continues: true } : {}) });
  };
  if (!steps.length) return texts;
  if (carry?.giveUp) {
    push(unsentTextOf(steps), carry.giveUp);
    return texts;
  }
  if (carry?.refused) {
    const refused: UnsentCause = { kind: 'refused', reason: carry.refused.reason };
    const split = withoutRefused(state, Math.min(carry.refused.count, steps.length));
    if (!split) {
      push(unsentTextOf(steps), refused);
      return texts;
    }
    push(unsentTextOf(split.lost), refused);
    push(unsentTextOf(split.kept), cause);
    return texts;
  }
  const held = Math.min(carry ? carry.uncertain.count : uncertain, steps.length);
  if (held > 0) {
    let doc = confirmedDocOf(state);
    for (let i = 0; i < held && doc; i++) doc = steps[i].apply(doc).doc;
    const before = texts.length;
    push(unsentTextOf(steps.slice(0, held)), cause, { heldIf: doc ? { version: getVersion(state) + held, digest: textDigest(doc) } : undefined });
    push(unsentTextOf(steps.slice(held)), cause, { continues: texts.length > before });
    return texts;
  }
  push(unsentTextOf(steps), cause);
  return texts;
}

// The bar with what an earlier page kept, each text with its own reason; a text whose
// envelope the server took before its answer was lost is not offered again.
export function withKept(list: UnsentText[], texts: readonly KeptText[], reply: SessionReply, at: number, nextId: () => number): UnsentText[] {
  let serverDigest: string | null = null;
  const digestOfServer = () => {
    if (serverDigest === null) {
      try {
        serverDigest = textDigest(documentSchema.nodeFromJSON(reply.doc));
      } catch {
        serverDigest = '';
      }
    }
    return serverDigest;
  };
  let offeredLast = false;
  for (const t of texts) {
    if (t.heldIf && t.heldIf.version === reply.version && t.heldIf.digest === digestOfServer()) {
      offeredLast = false;
      continue;
    }
    const last = list[list.length - 1];
    if (t.continues && offeredLast && last) list = [...list.slice(0, -1), { ...last, text: last.text + t.text }];
    else list = withUnsent(list, t.text, t.cause, at, nextId, false);
    offeredLast = true;
  }
  return list;
}

// The bar's texts that did not save, and those kept in the page's storage for one user
// and one document until it opens again.
export class UnsentTexts {
  private ids = 0;
  // what was unconfirmed is in the page's storage already
  private keptAway = false;

  constructor(
    private readonly bar: { get: () => UnsentText[]; set: (list: UnsentText[]) => void },
    private readonly storage: KeptTextKey['storage'],
    private readonly now: () => number,
  ) {}

  add(text: string, cause: UnsentCause) {
    this.put(withUnsent(this.bar.get(), text, cause, this.now(), this.nextId));
  }

  dismiss(id?: number) {
    this.bar.set(id === undefined ? [] : this.bar.get().filter((u) => u.id !== id));
  }

  // Puts a text back at the editor's caret, and off the bar.
  putBack(id: number, editor: SessionEditor | null): boolean {
    const entry = this.bar.get().find((u) => u.id === id);
    if (!entry || !editor || editor.isEditable === false || !entry.text) return false;
    putBackText(editor, entry.text);
    this.dismiss(id);
    return true;
  }

  // What is not confirmed goes to the page's storage, once.
  keep(userId: string | undefined, docId: string, textsNow: (bar: readonly UnsentText[]) => KeptText[]) {
    if (!userId || this.keptAway) return;
    const texts = textsNow(this.bar.get());
    if (!texts.length) return;
    this.keptAway = true;
    keepText({ storage: this.storage, userId, docId }, texts);
  }

  // What an earlier page kept goes on the bar, and out of storage.
  offerKept(reply: SessionReply, docId: string) {
    const key = { storage: this.storage, userId: reply.userId, docId };
    const texts = keptTextOf(key);
    if (!texts.length) return;
    forgetKeptText(key);
    this.put(withKept(this.bar.get(), texts, reply, this.now(), this.nextId));
  }

  private nextId = () => ++this.ids;

  private put(list: UnsentText[]) {
    if (list !== this.bar.get()) this.bar.set(list);
  }
}
