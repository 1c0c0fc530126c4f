import { getSchema } from '@tiptap/core';
import type { AnyExtension, JSONContent } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import Bold from '@tiptap/extension-bold';
import Italic from '@tiptap/extension-italic';
import Underline from '@tiptap/extension-underline';
import Strike from '@tiptap/extension-strike';
import BulletList from '@tiptap/extension-bullet-list';
import OrderedList from '@tiptap/extension-ordered-list';
import ListItem from '@tiptap/extension-list-item';
import HardBreak from '@tiptap/extension-hard-break';
import { checkDocumentJSON } from './bounds';
import { SafeLink } from './extensions';
import { safeExternalUrl } from '@/services/links';

// The brief's rich text: a short summary with lists and links, nothing more.
export const briefExtensions: AnyExtension[] = [
  Document,
  Paragraph,
  Text,
  Bold,
  Italic,
  Underline,
  Strike,
  BulletList,
  OrderedList,
  ListItem,
  HardBreak,
  // the address only when it is plain http(s)
  SafeLink.configure({ openOnClick: false, autolink: true, isAllowedUri: (url) => !!safeExternalUrl(url) }),
];

export const briefSchema = getSchema(briefExtensions);

interface Node {
  type?: unknown;
  text?: unknown;
  content?: unknown;
}

function textOf(node: Node): string {
  if (node.type === 'text') return typeof node.text === 'string' ? node.text : '';
  return Array.isArray(node.content) ? node.content.map((c) => textOf((c ?? {}) as Node)).join('') : '';
}

// Every run of inline text, one paragraph each, for a summary that does not fit the schema.
function paragraphsOf(node: Node, out: JSONContent[]) {
  const children = Array.isArray(node.content) ? (node.content as Node[]) : [];
  if (children.some((c) => c && (c.type === 'text' || c.type === 'hardBreak'))) {
    const text = textOf(node);
    out.push(text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' });
    return;
  }
  for (const c of children) if (c && typeof c === 'object') paragraphsOf(c, out);
}

const tooLarge: JSONContent = {
  type: 'doc',
  content: [{ type: 'paragraph', content: [{ type: 'text', text: 'This brief is too large to show here.' }] }],
};

// The summary as the brief view can show it: as it is when it fits, else its
// text, block by block; one beyond what a page can hold is not read at all.
export function briefContent(doc: JSONContent): JSONContent {
  try {
    checkDocumentJSON(doc);
  } catch {
    return tooLarge;
  }
  try {
    briefSchema.nodeFromJSON(doc).check();
    return doc;
  } catch {
    const content: JSONContent[] = [];
    paragraphsOf(doc as Node, content);
    return { type: 'doc', content: content.length ? content : [{ type: 'paragraph' }] };
  }
}
