// The bounds' measure of a stored document (Node), beside JSON.parse of the same
// document's text: at 400,000 and 1,990,000 characters, and a table they refuse.
import { checkDocumentJSON } from '@/editor/bounds';

const words = ['writing', 'at', 'the', 'size', 'of', 'a', 'book', 'takes', 'patience', 'and'];
function book(chars: number) {
  const content: unknown[] = [];
  for (let n = 0, i = 0; n < chars; ) {
    const text = Array.from({ length: 60 }, () => words[i++ % words.length]).join(' ');
    content.push({ type: 'paragraph', content: [{ type: 'text', text }] });
    n += text.length;
  }
  return { type: 'doc', content };
}
// 30,000 cells two columns wide each: wider than a table may be
const refused = {
  type: 'doc',
  content: [{ type: 'table', content: Array.from({ length: 60 }, () => ({ type: 'tableRow', content: Array.from({ length: 501 }, () => ({ type: 'tableCell', attrs: { colspan: 2 }, content: [{ type: 'paragraph', content: [{ type: 'text', text: 'cell' }] }] })) })) }],
};
const best = (fn: () => void) => {
  let min = Infinity;
  for (let i = 0; i < 5; i++) {
    const t = performance.now();
    fn();
    min = Math.min(min, performance.now() - t);
  }
  return min;
};
console.log('the bounds on a stored document (Node, best of 5), beside JSON.parse of its text');
for (const [label, doc] of [['400,000 characters', book(400_000)], ['1,990,000 characters', book(1_990_000)], ['a table the bounds refuse', refused]] as const) {
  const text = JSON.stringify(doc);
  const parse = best(() => JSON.parse(text));
  let verdict = 'taken';
  const bounds = best(() => {
    try {
      checkDocumentJSON(doc);
    } catch (e) {
      verdict = `refused (${e instanceof Error ? e.message : e})`;
    }
  });
  console.log(`  ${label}: ${verdict}; bounds ${bounds.toFixed(1)} ms, JSON.parse ${parse.toFixed(1)} ms, ratio ${(bounds / parse).toFixed(2)}×`);
}
