import type { Schema, Node as PMNode } from '@tiptap/pm/model';
import { AttrStep, Step } from '@tiptap/pm/transform';
import type { Transaction } from '@tiptap/pm/state';

// What a page can hold. Stored documents and remote steps come from outside:
// they are measured against these, without recursion, before any node is built.
export const contentLimits = {
  depth: 200,
  nodes: 250_000,
  text: 2_000_000,
  contentSize: 2_500_000,
  span: 1000,
  columnWidth: 10_000,
  tableColumns: 1000,
  tableCells: 1_000_000,
} as const;

// The reason names the limit only: no document text ever goes into it.
export class ContentBoundsError extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'ContentBoundsError';
  }
}

const cellTypes = new Set(['tableCell', 'tableHeader']);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isSpan(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= contentLimits.span;
}

function isColumnWidths(value: unknown): boolean {
  if (value === null || value === undefined) return true;
  if (!Array.isArray(value) || value.length > contentLimits.span) return false;
  return value.every((w) => typeof w === 'number' && Number.isFinite(w) && w >= 0 && w <= contentLimits.columnWidth);
}

function checkCellAttr(name: string, value: unknown): void {
  if ((name === 'colspan' || name === 'rowspan') && value !== undefined && !isSpan(value)) {
    throw new ContentBoundsError(`a table cell's ${name} is not a whole number from 1 to ${contentLimits.span}`);
  }
  if (name === 'colwidth' && !isColumnWidths(value)) {
    throw new ContentBoundsError('a table cell has column widths that are not bounded numbers');
  }
}

// The grid a table spans, counted as the table code counts it (cells reaching down
// from rows above take columns too), so a few cells cannot make a huge grid.
function checkTableGrid(rows: readonly { cells: readonly { colspan: number; rowspan: number }[] }[]): void {
  const ending = new Map<number, number>();
  let carried = 0;
  let width = 0;
  rows.forEach((row, r) => {
    carried -= ending.get(r) ?? 0;
    let rowWidth = carried;
    for (const cell of row.cells) {
      rowWidth += cell.colspan;
      if (cell.rowspan > 1) {
        carried += cell.colspan;
        ending.set(r + cell.rowspan, (ending.get(r + cell.rowspan) ?? 0) + cell.colspan);
      }
    }
    width = Math.max(width, rowWidth);
  });
  if (width > contentLimits.tableColumns || width * rows.length > contentLimits.tableCells) {
    throw new ContentBoundsError(`a table is wider than ${contentLimits.tableColumns} columns or holds too many cells`);
  }
}

const spanOf = (value: unknown) => (isSpan(value) ? value : 1);

function tableRowsOfJSON(table: Record<string, unknown>) {
  const rows = Array.isArray(table.content) ? table.content : [];
  return rows.map((row) => {
    const cells = isRecord(row) && Array.isArray(row.content) ? row.content : [];
    return {
      cells: cells.map((cell) => {
        const attrs = isRecord(cell) && isRecord(cell.attrs) ? cell.attrs : {};
        return { colspan: spanOf(attrs.colspan), rowspan: spanOf(attrs.rowspan) };
      }),
    };
  });
}

interface Tally {
  nodes: number;
  text: number;
}

const newTally = (): Tally => ({ nodes: 0, text: 0 });

// Walks node JSON with its own stack; throws at the first thing out of bounds.
function checkNodesJSON(roots: readonly unknown[], tally: Tally, baseDepth = 1): void {
  const stack: [unknown, number][] = roots.map((n) => [n, baseDepth]);
  while (stack.length) {
    const [node, depth] = stack.pop()!;
    if (!isRecord(node)) throw new ContentBoundsError('a node is not an object');
    if (depth > contentLimits.depth && node.text === undefined) {
      throw new ContentBoundsError(`it is nested more than ${contentLimits.depth} levels deep`);
    }
    if (++tally.nodes > contentLimits.nodes) throw new ContentBoundsError(`it has more than ${contentLimits.nodes} nodes`);
    const { type, attrs, content, marks, text } = node;
    if (typeof type !== 'string') throw new ContentBoundsError('a node has no type');
    if (text !== undefined) {
      if (typeof text !== 'string') throw new ContentBoundsError('a text node holds no text');
      tally.text += text.length;
      if (tally.text > contentLimits.text) throw new ContentBoundsError(`it holds more than ${contentLimits.text} characters`);
    }
    if (attrs !== undefined && attrs !== null && !isRecord(attrs)) throw new ContentBoundsError('a node has attributes that are not an object');
    if (isRecord(attrs) && cellTypes.has(type)) for (const name of Object.keys(attrs)) checkCellAttr(name, attrs[name]);
    if (marks !== undefined) {
      if (!Array.isArray(marks)) throw new ContentBoundsError('a node has marks that are not a list');
      tally.nodes += marks.length;
      if (tally.nodes > contentLimits.nodes) throw new ContentBoundsError(`it has more than ${contentLimits.nodes} nodes`);
      if (!marks.every(isRecord)) throw new ContentBoundsError('a mark is not an object');
    }
    if (content !== undefined) {
      if (!Array.isArray(content)) throw new ContentBoundsError('a node has content that is not a list');
      if (tally.nodes + content.length > contentLimits.nodes) throw new ContentBoundsError(`it has more than ${contentLimits.nodes} nodes`);
      if (type === 'table') checkTableGrid(tableRowsOfJSON(node));
      for (let i = content.length - 1; i >= 0; i--) stack.push([content[i], depth + 1]);
    }
  }
}

/** Throws a ContentBoundsError when a stored document is more than the page can hold. */
export function checkDocumentJSON(json: unknown): void {
  if (!isRecord(json)) throw new ContentBoundsError('not a document');
  checkNodesJSON([json], newTally(), 0);
}

function checkStepJSON(json: unknown, tally: Tally): void {
  if (!isRecord(json)) throw new ContentBoundsError('a step is not an object');
  const { slice, mark, attr, value } = json;
  if (slice !== undefined && slice !== null) {
    if (!isRecord(slice)) throw new ContentBoundsError('a step has a slice that is not an object');
    if (slice.content !== undefined) {
      if (!Array.isArray(slice.content)) throw new ContentBoundsError('a step has slice content that is not a list');
      checkNodesJSON(slice.content, tally);
    }
  }
  if (mark !== undefined && !isRecord(mark)) throw new ContentBoundsError('a step has a mark that is not an object');
  if (typeof attr === 'string') checkCellAttr(attr, value);
}

/**
 * Remote steps, read only once they are within bounds. Errors carry no document
 * text: the model's own messages may quote it, and the reason is logged.
 */
export function readSteps(schema: Schema, entries: readonly unknown[]): Step[] {
  const tally = newTally();
  for (const json of entries) checkStepJSON(json, tally);
  try {
    return entries.map((json) => Step.fromJSON(schema, json));
  } catch (e) {
    throw new ContentBoundsError(`a step does not fit this editor (${e instanceof Error ? e.name : 'error'})`);
  }
}

/**
 * Makes the schema itself refuse unbounded cell attributes, so that no node
 * holding one can be built, whichever way content enters an editor.
 */
export function boundSchema(schema: Schema): Schema {
  for (const type of cellTypes) {
    // the model's own attribute objects, which its typings keep internal
    const attrs = (schema.nodes[type] as unknown as { attrs?: Record<string, { validate?: (value: unknown) => void }> } | undefined)?.attrs;
    if (!attrs) continue;
    for (const name of ['colspan', 'rowspan', 'colwidth']) {
      if (attrs[name]) attrs[name].validate = (value) => checkCellAttr(name, value);
    }
  }
  return schema;
}

function tableRowsOf(table: PMNode) {
  const rows: { cells: { colspan: number; rowspan: number }[] }[] = [];
  table.forEach((row) => {
    const cells: { colspan: number; rowspan: number }[] = [];
    row.forEach((cell) => cells.push({ colspan: spanOf(cell.attrs.colspan), rowspan: spanOf(cell.attrs.rowspan) }));
    rows.push({ cells });
  });
  return rows;
}

// Steps that are each in bounds can still add up; what they changed is measured
// in the document they leave.
function checkChangedRange(doc: PMNode, from: number, to: number): void {
  const depthOf = new Map<PMNode, number>([[doc, 0]]);
  let deepest = 0;
  doc.nodesBetween(from, Math.min(to, doc.content.size), (node, _pos, parent) => {
    if (node.isText) return false;
    const depth = (depthOf.get(parent ?? doc) ?? 0) + 1;
    depthOf.set(node, depth);
    deepest = Math.max(deepest, depth);
    // the model checks where a slice lands, not what the slice's nodes hold
    if (!node.type.validContent(node.content)) throw new ContentBoundsError(`a ${node.type.name} holds content that does not fit this editor`);
    if (cellTypes.has(node.type.name)) for (const name of ['colspan', 'rowspan', 'colwidth']) checkCellAttr(name, node.attrs[name]);
    if (node.type.name === 'table') checkTableGrid(tableRowsOf(node));
    return deepest <= contentLimits.depth;
  });
  if (deepest > contentLimits.depth) throw new ContentBoundsError(`it is nested more than ${contentLimits.depth} levels deep`);
}

/** The transaction, when the document it leaves is still one the page can hold; else throws. */
export function checkedTransaction<T extends Transaction>(tr: T): T {
  if (!tr.docChanged) return tr;
  if (tr.doc.content.size > contentLimits.contentSize) throw new ContentBoundsError('the document grew beyond what the page can hold');
  tr.mapping.maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      checkChangedRange(tr.doc, rest.map(newStart, -1), rest.map(newEnd, 1));
    });
    // an attribute step moves nothing, so its map is empty: measure its node
    const step = tr.steps[i];
    if (step instanceof AttrStep) {
      const at = rest.mapResult(step.pos, 1);
      if (!at.deleted) checkChangedRange(tr.doc, at.pos, at.pos + 1);
    }
  });
  return tr;
}
