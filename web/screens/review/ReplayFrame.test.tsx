import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/react';
import { Slice } from '@tiptap/pm/model';
import { documentSchema } from '@/editor';
import { withSafeLinks } from '@/screens/shared/publicDoc';
import { ReplayFrame } from './ReplayFrame';

const linked = (href: string) => ({
  type: 'doc',
  content: [{ type: 'paragraph', content: [{ type: 'text', text: 'see', marks: [{ type: 'link', attrs: { href } }] }] }],
});

const cases: Array<[string, string | null]> = [
  ['https://example.test/a', 'https://example.test/a'],
  ['HTTP://EXAMPLE.TEST/', 'http://example.test/'],
  ['javascript:alert(1)', null],
  ['data:text/html,x', null],
  ['/relative', null],
  ['mailto:a@example.test', null],
];

describe('replay frame', () => {
  it('draws again only the blocks an operation changed, and every block in order', () => {
    const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
    const a = documentSchema.nodeFromJSON({ type: 'doc', content: [para('one'), para('two')] });
    // "two" deleted, then a third paragraph: the first block is the same node throughout
    const b = a.replace(6, 9, Slice.empty);
    const c = b.copy(b.content.append(documentSchema.nodeFromJSON({ type: 'doc', content: [para('three')] }).content));
    const { container, rerender } = render(<ReplayFrame doc={a} />);
    const frame = container.querySelector('[data-testid="replay-frame"]')!;
    const first = frame.firstChild;
    rerender(<ReplayFrame doc={c} />);
    expect([...frame.children].map((e) => e.textContent)).toEqual(['one', '', 'three']);
    expect(frame.firstChild).toBe(first);
    rerender(<ReplayFrame doc={a} docId="other" />);
    expect([...frame.children].map((e) => e.textContent)).toEqual(['one', 'two']);
    expect(frame.firstChild).not.toBe(first);
  });
});

describe('links of stored documents', () => {
  it.each(cases)('in a replay frame, %s keeps %s', (href, kept) => {
    const { container } = render(<ReplayFrame doc={documentSchema.nodeFromJSON(linked(href))} />);
    const a = container.querySelector('a')!;
    expect(a.textContent).toBe('see');
    expect(a.getAttribute('href')).toBe(kept);
    expect([a.getAttribute('target'), a.getAttribute('rel')]).toEqual(kept ? ['_blank', 'noreferrer noopener'] : [null, null]);
  });

  it.each(cases)('in the public viewer, %s keeps %s', (href, kept) => {
    const text = withSafeLinks(linked(href)).content![0].content![0];
    expect(text.text).toBe('see');
    expect(text.marks?.[0]?.attrs?.href ?? null).toBe(kept);
  });

  it('a frame draws text as text and allow-lists stored style values', () => {
    const doc = documentSchema.nodeFromJSON({
      type: 'doc',
      content: [
        {
          type: 'paragraph',
          attrs: { textAlign: 'center;background:url(x)' },
          content: [{ type: 'text', text: '<img src=x onerror=alert(1)>', marks: [{ type: 'textStyle', attrs: { color: 'red;background:url(//evil)', fontFamily: 'Inter', fontSize: '12pt' } }] }],
        },
      ],
    });
    const { container } = render(<ReplayFrame doc={doc} />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('<img src=x onerror=alert(1)>');
    expect(container.innerHTML).not.toContain('url(');
    expect(container.querySelector('span')?.getAttribute('style')).toMatch(/font-family: Inter/);
  });
});
