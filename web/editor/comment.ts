import { Mark, mergeAttributes } from '@tiptap/core';

// Anchors of several threads may overlap, so the mark excludes nothing, not even itself.
export const comment = Mark.create({
  name: 'comment',
  inclusive: false,
  excludes: '',
  keepOnSplit: false,

  addAttributes() {
    return {
      threadId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-thread-id'),
        renderHTML: (a) => (a.threadId ? { 'data-thread-id': String(a.threadId) } : {}),
      },
      resolved: {
        default: false,
        parseHTML: (el) => el.getAttribute('data-resolved') === 'true',
        renderHTML: (a) => (a.resolved ? { 'data-resolved': 'true' } : {}),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'span[data-thread-id]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['span', mergeAttributes({ class: 'np-comment' }, HTMLAttributes), 0];
  },
});
