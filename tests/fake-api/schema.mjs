// The editor's document model, and the plain text the fake reads from a document.
import { countWords, documentSchema, emptyDocument } from './client.mjs';

export { documentSchema, emptyDocument };

// A stored document as a checked node; throws when it does not fit the model.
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
  return countWords(plainText(node));
}

// Paragraphs from plain text: one per line.
export function docFromText(text) {
  const lines = String(text).split('\n');
  return {
    type: 'doc',
    content: lines.map((line) => (line ? { type: 'paragraph', content: [{ type: 'text', text: line }] } : { type: 'paragraph' })),
  };
}
