import { Extension } from '@tiptap/core';
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { applyBlockStyle, toolbarChain } from './blockStyle';
import type { BlockStyle } from './blockStyle';
import { defaultFontSize, fontSizes } from './tables';

export const mirelUnderlineKey = new PluginKey('mirelUnderlineKey');

export function steppedFontSize(current: string | null | undefined, direction: 1 | -1): string {
  let index = fontSizes.indexOf(current || defaultFontSize);
  if (index < 0) index = fontSizes.indexOf(defaultFontSize);
  const next = Math.min(fontSizes.length - 1, Math.max(0, index + direction));
  return fontSizes[next];
}

function stepFontSize(editor: Editor, direction: 1 | -1): boolean {
  const current = editor.getAttributes('textStyle').fontSize as string | undefined;
  return toolbarChain(editor)((c) => c.setFontSize(steppedFontSize(current, direction)));
}

export const mirelShortcuts = Extension.create<{ onComment: () => void }>({
  name: 'mirelShortcuts',

  addOptions() {
    return { onComment: () => {} };
  },

  addKeyboardShortcuts() {
    const editor = this.editor;
    const run = toolbarChain(editor);
    const style = (s: BlockStyle) => () => {
      applyBlockStyle(editor, s, run);
      return true;
    };
    return {
      'Mod-Alt-0': style('p'),
      'Mod-Alt-1': style('h1'),
      'Mod-Alt-2': style('h2'),
      'Mod-Alt-3': style('h3'),
      'Mod-Alt-4': style('h4'),
      'Mod-Alt-5': style('h5'),
      'Mod-Alt-6': style('h6'),
      'Alt-Shift-5': () => run((c) => c.toggleStrike()),
      'Mod-.': () => run((c) => c.toggleSuperscript()),
      'Mod-,': () => run((c) => c.toggleSubscript()),
      'Mod-\\': () => run((c) => c.unsetAllMarks().unsetTextAlign()),
      'Mod-Shift-7': () => run((c) => c.toggleOrderedList()),
      'Mod-Shift-8': () => run((c) => c.toggleBulletList()),
      'Mod-Shift-9': () => run((c) => c.toggleTaskList()),
      'Mod-Shift-l': () => run((c) => c.setTextAlign('left')),
      'Mod-Shift-e': () => run((c) => c.setTextAlign('center')),
      'Mod-Shift-r': () => run((c) => c.setTextAlign('right')),
      'Mod-Shift-j': () => run((c) => c.setTextAlign('justify')),
      'Mod-Shift-.': () => stepFontSize(editor, 1),
      'Mod-Shift-,': () => stepFontSize(editor, -1),
      'Mod-]': () =>
        editor.can().sinkListItem('listItem') ? run((c) => c.sinkListItem('listItem')) : run((c) => c.indentBlock()),
      'Mod-[': () =>
        editor.can().liftListItem('listItem') ? run((c) => c.liftListItem('listItem')) : run((c) => c.outdentBlock()),
      'Mod-Alt-m': () => {
        this.options.onComment();
        return true;
      },
    };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: mirelUnderlineKey,
        props: {
          handleDOMEvents: {
            keydown: (_view, event) => {
              // The physical key, so the binding holds whatever Alt+Shift+U types on this layout.
              if (event.code !== 'KeyU' || !event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey) return false;
              event.preventDefault();
              toolbarChain(editor)((c) => c.toggleUnderline());
              return true;
            },
          },
        },
      }),
    ];
  },
});
