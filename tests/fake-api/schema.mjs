// The document model the editor uses, rebuilt from the same node and mark
// names so the fake can apply the editor's steps and read the text back.
import { Schema } from '@tiptap/pm/model';

const block = { textAlign: { default: null }, indent: { default: 0 } };
const cell = { colspan: { default: 1 }, rowspan: { default: 1 }, colwidth: { default: null } };

export const documentSchema = new Schema({
  nodes: {
    paragraph: { content: 'inline*', group: 'block', attrs: block },
    doc: { content: 'block+' },
    text: { group: 'inline' },
    heading: { content: 'inline*', group: 'block', defining: true, attrs: { ...block, level: { default: 1 } } },
    bulletList: { content: 'listItem+', group: 'block list' },
    orderedList: { content: 'listItem+', group: 'block list', attrs: { start: { default: 1 }, type: { default: null } } },
    listItem: { content: 'paragraph block*', defining: true },
    taskList: { content: 'taskItem+', group: 'block list' },
    taskItem: { content: 'paragraph block*', defining: true, attrs: { checked: { default: false } } },
    blockquote: { content: 'block+', group: 'block', defining: true },
    hardBreak: { group: 'inline', inline: true, selectable: false },
    horizontalRule: { group: 'block' },
    image: {
      group: 'block',
      atom: true,
      draggable: true,
      attrs: {
        imageId: { default: null },
        alt: { default: '' },
        caption: { default: '' },
        align: { default: 'center' },
        width: { default: null },
        height: { default: null },
      },
    },
    table: { content: 'tableRow+', group: 'block', isolating: true, tableRole: 'table' },
    tableRow: { content: '(tableCell | tableHeader)*', tableRole: 'row' },
    tableHeader: { content: 'block+', isolating: true, tableRole: 'header_cell', attrs: cell },
    tableCell: { content: 'block+', isolating: true, tableRole: 'cell', attrs: cell },
  },
  marks: {
    link: {
      inclusive: false,
      attrs: {
        href: { default: null },
        target: { default: '_blank' },
        rel: { default: 'noopener noreferrer nofollow' },
        class: { default: null },
      },
    },
    textStyle: { attrs: { fontFamily: { default: null }, fontSize: { default: null }, color: { default: null } } },
    bold: {},
    italic: {},
    underline: {},
    strike: {},
    subscript: {},
    superscript: {},
    highlight: { attrs: { color: { default: null } } },
    comment: { inclusive: false, excludes: '', attrs: { threadId: { default: null }, resolved: { default: false } } },
  },
});

export const emptyDocument = { type: 'doc', content: [{ type: 'paragraph' }] };

export function readDocument(json) {
  const node = documentSchema.nodeFromJSON(json);
  node.check();
  return node;
}

// Text blocks are separated by a line break; a hard break is a line break too.
export function plainText(node) {
  return node.textBetween(0, node.content.size, '\n', (leaf) => (leaf.type.name === 'hardBreak' ? '\n' : ''));
}

export function wordCount(node) {
  return (plainText(node).match(/\S+/g) ?? []).length;
}

// Paragraphs from plain text: one per line.
export function docFromText(text) {
  const lines = String(text).split('\n');
  return {
    type: 'doc',
    content: lines.map((line) => (line ? { type: 'paragraph', content: [{ type: 'text', text: line }] } : { type: 'paragraph' })),
  };
}
