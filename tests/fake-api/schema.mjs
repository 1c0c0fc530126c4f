// The editor's document model (readDocument refuses a document that does not
// fit it, whole), and the plain text the fake reads from a document.
export { documentSchema, emptyDocument, readDocument } from './client.mjs';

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
