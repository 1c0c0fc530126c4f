import { useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { applyLink } from './commands';
import type { LinkRange } from './commands';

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
  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (!next) setTarget(null);
  };
  const submit = (href: string) => {
    if (editor && !editor.isDestroyed) applyLink(editor, href, targetRef.current);
    targetRef.current = null;
    setTarget(null);
  };

  return { open, initialHref: target?.href ?? '', openFor, onOpenChange, submit };
}
