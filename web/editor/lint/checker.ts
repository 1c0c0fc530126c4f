import type { Node as PMNode } from '@tiptap/pm/model';
import type { LintFinding } from '@/contract/lint';
import { webLog } from '@/services/log';
import { blockTexts, placeHits, readFindings } from './blocks';
import type { BlockText, DocRange, LintHit } from './blocks';

export const lintDebounceMs = 700;
export const lintBatchSize = 40;
export const lintCacheLimit = 400;

export type CheckAnswer = { unavailable?: unknown; blocks?: unknown };
export type SendCheck = (docId: string, blocks: Array<{ id: string; text: string }>) => Promise<CheckAnswer>;

export interface CheckerHost {
  doc(): PMNode;
  // the part of the document to underline, null for all of it
  shown?(): DocRange | null;
  place(hits: LintHit[], shown: DocRange | null): void;
}

const live = new Set<Checker>();

// Forgets every checker's findings and checks again: after an ignore or a dictionary change.
export function resetLintCheckers(): void {
  for (const c of live) c.reset();
}

// The cache holds at most `limit` texts; the earliest go first, except texts
// that are in the document now, which would otherwise be sent again at once.
export function trimCache(cache: Map<string, unknown>, limit: number, keep: Set<string>): void {
  if (cache.size <= limit) return;
  for (const key of cache.keys()) {
    if (cache.size <= limit) return;
    if (!keep.has(key)) cache.delete(key);
  }
}

export class Checker {
  readonly cache = new Map<string, LintFinding[]>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private running = false;
  private rerun = false;
  private runs = 0;
  disabled = false;

  constructor(
    private readonly host: CheckerHost,
    private readonly docId: string,
    private readonly send: SendCheck,
  ) {
    live.add(this);
  }

  schedule(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.check(), lintDebounceMs);
  }

  reset(): void {
    this.cache.clear();
    this.disabled = false;
    this.host.place([], null);
    this.schedule();
  }

  destroy(): void {
    clearTimeout(this.timer);
    live.delete(this);
    this.runs++;
  }

  // Underlines what is cached for the blocks in the shown part of the document.
  placeNow(): void {
    const shown = this.host.shown?.() ?? null;
    this.host.place(placeHits(blockTexts(this.host.doc(), shown), this.cache), shown);
  }

  async check(): Promise<void> {
    if (this.disabled || !this.docId) return;
    if (this.running) {
      this.rerun = true;
      return;
    }
    const blocks = blockTexts(this.host.doc());
    const todo = [...new Set(blocks.map((b) => b.text))].filter((t) => !this.cache.has(t));
    if (todo.length === 0) {
      this.placeNow();
      return;
    }
    this.running = true;
    const run = ++this.runs;
    let checked = 0;
    try {
      for (let i = 0; i < todo.length; i += lintBatchSize) {
        if (this.runs !== run) return;
        const slice = todo.slice(i, i + lintBatchSize);
        const answer = await this.send(this.docId, slice.map((text, id) => ({ id: String(id), text })));
        if (answer && typeof answer === 'object' && 'unavailable' in answer && answer.unavailable !== undefined) {
          const reason = String(answer.unavailable);
          if (reason === 'not_configured') this.disabled = true;
          webLog(`lint unavailable: ${reason}`);
          return;
        }
        this.store(slice, answer?.blocks);
        checked += slice.length;
        trimCache(this.cache, lintCacheLimit, textsOf(blockTexts(this.host.doc())));
        if (this.runs !== run) return;
        this.placeNow();
      }
      webLog(`lint: ${checked} block(s) checked`);
    } catch (e) {
      webLog(`lint failed after ${checked} block(s): ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      this.running = false;
      if (this.rerun) {
        this.rerun = false;
        if (live.has(this)) this.schedule();
      }
    }
  }

  private store(slice: string[], answered: unknown): void {
    if (!Array.isArray(answered)) return;
    for (const b of answered.slice(0, slice.length * 2)) {
      if (!b || typeof b !== 'object') continue;
      const id = (b as { id?: unknown }).id;
      if (typeof id !== 'string' || !/^\d{1,2}$/.test(id)) continue;
      const text = slice[Number(id)];
      if (text === undefined) continue;
      this.cache.delete(text);
      this.cache.set(text, readFindings((b as { hits?: unknown }).hits));
    }
  }
}

function textsOf(blocks: BlockText[]): Set<string> {
  return new Set(blocks.map((b) => b.text));
}
