import type { JSONContent } from '@tiptap/core';
import { safeExternalUrl } from '@/services/links';

// A shared document's links keep their address only as absolute http(s); any
// other link mark is dropped, its text stays. Walks without recursion.
export function withSafeLinks(doc: JSONContent): JSONContent {
  const copy = structuredClone(doc) as JSONContent;
  const stack: JSONContent[] = [copy];
  while (stack.length) {
    const node = stack.pop()!;
    if (Array.isArray(node.marks)) {
      node.marks = node.marks.filter((m) => {
        if (m?.type !== 'link') return true;
        const href = m.attrs?.href;
        const ok = typeof href === 'string' && /^https?:/i.test(href.trim()) && safeExternalUrl(href) !== undefined;
        if (ok) m.attrs = { ...m.attrs, href: safeExternalUrl(href) };
        return ok;
      });
    }
    if (Array.isArray(node.content)) for (const c of node.content) if (c && typeof c === 'object') stack.push(c);
  }
  return copy;
}
