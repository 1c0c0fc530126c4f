import { expect, it } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { briefContent } from './briefExtensions';

const para = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const list: JSONContent = { type: 'bulletList', content: ['One', 'Two'].map((t) => ({ type: 'listItem', content: [para(t)] })) };

function nested(depth: number): JSONContent {
  let node: JSONContent = para('deep');
  for (let i = 0; i < depth; i++) node = { type: 'bulletList', content: [{ type: 'listItem', content: [node] }] };
  return { type: 'doc', content: [node] };
}

it.each([
  ['a summary that fits is shown as it is', { type: 'doc', content: [para('Intro'), list] }, { type: 'doc', content: [para('Intro'), list] }],
  [
    'one with nodes the brief does not have keeps its text, block by block',
    { type: 'doc', content: [{ type: 'heading', content: [{ type: 'text', text: 'Title' }] }, { type: 'table', content: [{ type: 'row', content: [para('Cell')] }] }] },
    { type: 'doc', content: [para('Title'), para('Cell')] },
  ],
  ['one deeper than a page can hold is not read', nested(400), { type: 'doc', content: [para('This brief is too large to show here.')] }],
])('%s', (_what, summary, shown) => {
  expect(briefContent(summary as JSONContent)).toEqual(shown);
});
