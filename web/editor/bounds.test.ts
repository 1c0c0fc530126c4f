// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor, generateHTML } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { EditorState } from '@tiptap/pm/state';
import { collab, receiveTransaction } from '@tiptap/pm/collab';
import { documentExtensions, documentSchema, readDocument } from './extensions';
import { checkedTransaction, contentLimits, readSteps } from './bounds';

const para = (text: string): JSONContent => ({ type: 'paragraph', content: text ? [{ type: 'text', text }] : undefined });
const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });
const cell = (attrs: Record<string, unknown> = {}, text = 'c'): JSONContent => ({ type: 'tableCell', attrs, content: [para(text)] });
const table = (...rows: JSONContent[][]): JSONContent => ({ type: 'table', content: rows.map((cells) => ({ type: 'tableRow', content: cells })) });

// Built without recursion, as deep as asked: list, item, list, item, ...
function deepList(levels: number): JSONContent {
  const root: JSONContent = { type: 'bulletList', content: [] };
  let list = root;
  for (let i = 1; i < levels; i += 2) {
    const next: JSONContent = { type: 'bulletList', content: [] };
    list.content!.push({ type: 'listItem', content: [para('SECRET'), next] });
    list = next;
  }
  list.content!.push({ type: 'listItem', content: [para('SECRET')] });
  return doc(root);
}

const editors: Editor[] = [];
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  vi.restoreAllMocks();
});

describe('stored documents beyond what the page holds are refused', () => {
  it.each<[string, unknown]>([
    ['nesting 3,000 levels deep', deepList(3000)],
    ['a 10 MB text node', doc(para('x'.repeat(10_000_000)))],
    ['far too many nodes', { type: 'doc', content: Array.from({ length: contentLimits.nodes + 1 }, () => para('')) }],
    ['colspan 1,000,000', doc(table([cell({ colspan: 1_000_000 })]))],
    ['rowspan 0', doc(table([cell({ rowspan: 0 })]))],
    ['colspan as text', doc(table([cell({ colspan: '2' })]))],
    ['colspan 1.5', doc(table([cell({ colspan: 1.5 })]))],
    ['colwidth holding style', doc(table([cell({ colwidth: ['1px; position:fixed; inset:0'] })]))],
    ['colwidth of 1,001 columns', doc(table([cell({ colwidth: Array(1001).fill(50) })]))],
    ['colwidth beyond any page', doc(table([cell({ colwidth: [1e9] })]))],
    ['a grid widened by cells reaching down', doc(table(...[0, 1, 2].map(() => [cell({ colspan: 1000, rowspan: 3 })])))],
    ['content that is not a list', doc({ type: 'paragraph', content: 'SECRET' as never })],
    ['a node that is not an object', doc('SECRET' as never)],
  ])('%s', (_name, json) => {
    let message = '';
    try {
      readDocument(json);
    } catch (e) {
      message = (e as Error).message;
    }
    expect(message).toMatch(/^The document does not fit this editor: /);
    expect(message).not.toContain('SECRET');
  });

  it('keeps what a real document holds', () => {
    expect(readDocument(deepList(contentLimits.depth - 4)).type.name).toBe('doc');
    const wide = readDocument(doc(table([cell({ colspan: 1000, colwidth: [120.4, 0] })], [cell({ rowspan: 2 })], [cell()])));
    expect(wide.firstChild!.firstChild!.firstChild!.attrs.colspan).toBe(1000);
  });
});

describe('remote steps', () => {
  const start = () => {
    const d = readDocument(doc(table([cell(), cell()]), para('end')));
    return EditorState.create({ doc: d, schema: documentSchema, plugins: [collab({ version: 0 })] });
  };
  // the start document: table at 0 with cells at 2 and 7, the paragraph at 14
  const replaceWith = (content: JSONContent[], at = 14) => ({ stepType: 'replace', from: at, to: at, slice: { content } });

  it.each<[string, unknown[]]>([
    ['a cell with colspan 1,000,000', [replaceWith([table([cell({ colspan: 1_000_000 })])])]],
    ['colspan 1,000,000 set on a cell', [{ stepType: 'attr', pos: 2, attr: 'colspan', value: 1_000_000 }]],
    ['colwidth holding style set on a cell', [{ stepType: 'attr', pos: 2, attr: 'colwidth', value: ['1px;position:fixed'] }]],
    ['a slice nested 3,000 levels deep', [replaceWith(deepList(3000).content!)]],
    ['a 10 MB text', [replaceWith([para('x'.repeat(10_000_000))])]],
    ['two bounded spans that add up past the widest table', [
      { stepType: 'attr', pos: 2, attr: 'colspan', value: 1000 },
      { stepType: 'attr', pos: 7, attr: 'colspan', value: 1000 },
    ]],
    ['a step that does not fit the model', [replaceWith([{ type: 'paragraph', content: [{ type: 'listItem', content: [para('SECRET')] }] }])]],
  ])('refuses %s, naming no text', (_name, entries) => {
    const state = start();
    let message = '';
    try {
      const steps = readSteps(documentSchema, entries);
      checkedTransaction(receiveTransaction(state, steps, steps.map(() => 'other')));
    } catch (e) {
      message = (e as Error).message;
    }
    expect(message).not.toBe('');
    expect(message).not.toContain('SECRET');
  });

  it('refuses steps that nest a bounded slice too deep inside the document', () => {
    const deep = readDocument(deepList(contentLimits.depth - 10));
    let end = 0;
    deep.descendants((node, pos) => {
      if (node.type.name === 'paragraph') end = pos + node.nodeSize;
    });
    const state = EditorState.create({ doc: deep, schema: documentSchema, plugins: [collab({ version: 0 })] });
    const steps = readSteps(documentSchema, [replaceWith(deepList(20).content!, end)]);
    const tr = receiveTransaction(state, steps, ['other']);
    expect(tr.doc.content.size).toBeGreaterThan(deep.content.size);
    expect(() => checkedTransaction(tr)).toThrow(/nested more than/);
  });

  it('applies bounded steps', () => {
    const state = start();
    const steps = readSteps(documentSchema, [
      { stepType: 'attr', pos: 2, attr: 'colwidth', value: [140.5] },
      replaceWith([para('more')]),
    ]);
    const tr = checkedTransaction(receiveTransaction(state, steps, steps.map(() => 'other')));
    expect(tr.doc.child(1).textContent).toBe('more');
  });
});

describe('what reaches the DOM from stored content', () => {
  const hostile = doc(
    {
      type: 'paragraph',
      content: [{
        type: 'text',
        text: 'link',
        marks: [
          { type: 'link', attrs: { href: 'https://a.example/', class: 'fixed inset-0 z-50', target: '_top', rel: 'opener' } },
          { type: 'textStyle', attrs: { fontSize: '9999pt' } },
        ],
      }],
    },
    { type: 'orderedList', attrs: { type: 'x" onclick="y', start: 1e12 }, content: [{ type: 'listItem', content: [para('i')] }] },
    { type: 'image', attrs: { imageId: 'i1', width: 1e9, height: -5 } },
    table([cell({ colspan: 2, colwidth: [120.6, 80] }), cell()], [cell(), cell(), cell()]),
    para(''),
  );

  it.each([true, false])('an editor built with editable %s writes only allow-listed values', (editable) => {
    const editor = new Editor({ element: document.createElement('div'), extensions: documentExtensions, content: hostile, editable });
    editors.push(editor);
    const dom = editor.view.dom;
    const link = dom.querySelector('a')!;
    expect([link.getAttribute('class'), link.getAttribute('target'), link.getAttribute('rel')]).toEqual([null, '_blank', 'noopener noreferrer nofollow']);
    expect(dom.querySelector('span[style]')).toBeNull();
    expect(dom.querySelector('ol')!.getAttribute('type')).toBeNull();
    expect(dom.querySelector('img')!.getAttribute('width')).toBe('4000');
    expect(dom.querySelector('img')!.hasAttribute('height')).toBe(false);
    const cols = [...dom.querySelectorAll('col')].map((c) => (c as HTMLElement).style.width);
    expect(cols.slice(0, 2).map((w) => Math.round(parseFloat(w)))).toEqual([121, 80]);
  });

  it.each([true, false])('an editor built with editable %s from unbounded cells is never built from them', (editable) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const attack = doc(table([cell({ colspan: 1_000_000, colwidth: ['1px; position:fixed; inset:0'] }, 'SECRET')]));
    const editor = new Editor({ element: document.createElement('div'), extensions: documentExtensions, content: attack, editable });
    editors.push(editor);
    expect(editor.view.dom.innerHTML).not.toMatch(/position|SECRET/);
    expect(editor.view.dom.querySelectorAll('col')).toHaveLength(0);
  });

  it('writes a table with style-bearing widths as bounded whole numbers', () => {
    const html = generateHTML(doc(table([cell({ colspan: 3, colwidth: ['1px; position:fixed; background:url(x)', 1e9, 33.3] })])), documentExtensions);
    expect(html).not.toMatch(/position|url|1000000000/);
    expect(html).toMatch(/<col style="min-width: 25px;?"><col style="width: 10000px;?"><col style="width: 33px;?">/);
    expect(html).toMatch(/<table style="min-width: \d+px;?">/);
  });
});
