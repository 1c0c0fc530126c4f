import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { keydownHandler } from '@tiptap/pm/keymap';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { applyLink, linkRangeAt } from './commands';
import type { LinkRange } from './commands';

export const mirelLinkShortcutKey = new PluginKey('mirelLinkShortcut');

// <Mod>+K in the text: the link dialog, for the link at the caret when there
// is one and nothing is selected, else for a new link over the selection.
export function linkShortcut(editor: Editor, open: (target: LinkRange | null) => void): Plugin {
  return new Plugin({
    key: mirelLinkShortcutKey,
    props: {
      handleKeyDown: keydownHandler({
        'Mod-k': () => {
          if (!editor.isEditable) return false;
          const { empty, from } = editor.state.selection;
          open(empty ? (linkRangeAt(editor, from) ?? (from > 0 ? linkRangeAt(editor, from - 1) : null)) : null);
          return true;
        },
      }),
    },
  });
}

// The link dialog's state: open, and the link it edits (none for a new one).
export function useLinkDialog(editor: Editor | null) {
  const [open, setOpen] = useState(false);
  const [target, setTarget] = useState<LinkRange | null>(null);
  // read at submit, after the dialog's own state has moved on
  const targetRef = useRef<LinkRange | null>(null);

  const openFor = (next: LinkRange | null) => {
    targetRef.current = next;
    setTarget(next);
    setOpen(true);
  };
  const openForRef = useRef(openFor);
  openForRef.current = openFor;
  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (!next) setTarget(null);
  };
  const submit = (href: string) => {
    if (editor && !editor.isDestroyed) applyLink(editor, href, targetRef.current);
    targetRef.current = null;
    setTarget(null);
  };

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    editor.registerPlugin(linkShortcut(editor, (next) => openForRef.current(next)));
    return () => {
      if (!editor.isDestroyed) editor.unregisterPlugin(mirelLinkShortcutKey);
    };
  }, [editor]);

  return { open, initialHref: target?.href ?? '', openFor, onOpenChange, submit };
}
