import { Extension, type CommandProps } from '@tiptap/core';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    indent: {
      indentBlock: () => ReturnType;
      outdentBlock: () => ReturnType;
    };
  }
}

export const maxIndent = 8;
const indentTypes = ['paragraph', 'heading'];

function clampIndent(value: number): number {
  return Math.min(maxIndent, Math.max(0, value));
}

export function parseIndent(raw: string | null): number {
  const value = Number.parseInt(raw ?? '', 10);
  return Number.isFinite(value) ? clampIndent(value) : 0;
}

export const indent = Extension.create({
  name: 'indent',

  addGlobalAttributes() {
    return [
      {
        types: indentTypes,
        attributes: {
          indent: {
            default: 0,
            parseHTML: (element) => parseIndent(element.getAttribute('data-indent')),
            renderHTML: (attributes) => {
              const level = Number(attributes.indent);
              if (!Number.isFinite(level) || level <= 0) return {};
              const safe = clampIndent(Math.round(level));
              return { 'data-indent': String(safe), style: `margin-left: ${safe * 2.5}rem` };
            },
          },
        },
      },
    ];
  },

  addCommands() {
    const shift =
      (delta: number) =>
      () =>
      ({ state, tr, dispatch }: CommandProps) => {
        const { from, to } = state.selection;
        let changed = false;
        state.doc.nodesBetween(from, to, (node, pos) => {
          if (!indentTypes.includes(node.type.name)) return true;
          const current = Number(node.attrs.indent) || 0;
          const next = clampIndent(current + delta);
          if (next !== current) {
            tr.setNodeMarkup(pos, undefined, { ...node.attrs, indent: next });
            changed = true;
          }
          return true;
        });
        if (changed && dispatch) dispatch(tr);
        return changed;
      };
    return {
      indentBlock: shift(1),
      outdentBlock: shift(-1),
    };
  },
});
