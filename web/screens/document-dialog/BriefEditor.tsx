import { useCallback, useEffect, useMemo, useRef } from 'react';
import { flushSync } from 'react-dom';
import { EditorContent, useEditor, useEditorState, type Editor } from '@tiptap/react';
import Placeholder from '@tiptap/extension-placeholder';
import { Bold, Italic, List, ListOrdered, Strikethrough, Underline } from 'lucide-react';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { cn } from '@/ui/cn';
import type { JSONContent } from '@tiptap/core';
import { summaryToDoc } from '@/contract';
import { briefContent, briefExtensions } from '@/editor/briefExtensions';

export const BRIEF_PLACEHOLDER = 'What this piece needs to do, and for whom.';

export interface BriefEditorProps {
  value: unknown;
  onChange: (doc: Record<string, unknown>) => void;
  // at every change, before the text itself goes: the dialog knows at once that something was typed
  onEdited?: () => void;
  placeholder?: string;
  id?: string;
}

type Tool = {
  label: string;
  icon: JSX.Element;
  active: (e: Editor) => boolean;
  run: (e: Editor) => void;
};

const TOOLS: Array<Tool | 'divider'> = [
  { label: 'Bold', icon: <Bold />, active: (e) => e.isActive('bold'), run: (e) => e.chain().focus().toggleBold().run() },
  { label: 'Italic', icon: <Italic />, active: (e) => e.isActive('italic'), run: (e) => e.chain().focus().toggleItalic().run() },
  { label: 'Underline', icon: <Underline />, active: (e) => e.isActive('underline'), run: (e) => e.chain().focus().toggleUnderline().run() },
  { label: 'Strikethrough', icon: <Strikethrough />, active: (e) => e.isActive('strike'), run: (e) => e.chain().focus().toggleStrike().run() },
  'divider',
  { label: 'Bulleted list', icon: <List />, active: (e) => e.isActive('bulletList'), run: (e) => e.chain().focus().toggleBulletList().run() },
  { label: 'Numbered list', icon: <ListOrdered />, active: (e) => e.isActive('orderedList'), run: (e) => e.chain().focus().toggleOrderedList().run() },
];

// The dialog reads the brief when it is saved: the text goes to it once typing pauses
// and whenever the editor loses the focus, not at every key, so a key redraws the
// brief alone.
const sendAfterMs = 300;
const inactive = TOOLS.map(() => false);

export function BriefEditor({ value, onChange, onEdited, placeholder = BRIEF_PLACEHOLDER, id }: BriefEditorProps) {
  // the last document this editor gave the dialog: given back as the value, it is already shown
  const sent = useRef<unknown>(undefined);
  const target = useMemo(() => (value !== undefined && value === sent.current ? null : briefContent(summaryToDoc(value) as JSONContent)), [value]);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const onEditedRef = useRef(onEdited);
  onEditedRef.current = onEdited;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const waiting = useRef<Editor | null>(null);
  const send = useCallback((now: boolean) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const e = waiting.current;
    waiting.current = null;
    if (!e || e.isDestroyed) return;
    const doc = e.getJSON() as Record<string, unknown>;
    sent.current = doc;
    if (now) flushSync(() => onChangeRef.current(doc));
    else onChangeRef.current(doc);
  }, []);
  const editor = useEditor(
    {
      extensions: [...briefExtensions, Placeholder.configure({ placeholder })],
      content: target ?? undefined,
      editorProps: { attributes: { class: 'np-brief-input', 'aria-label': 'Brief', ...(id ? { id } : {}) } },
      // the toolbar follows the text through its own reading of the state
      shouldRerenderOnTransaction: false,
      onUpdate: ({ editor: e }) => {
        waiting.current = e;
        onEditedRef.current?.();
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => send(false), sendAfterMs);
      },
      onBlur: () => send(true),
    },
    [placeholder],
  );
  // what is still waiting when the editor goes is given to the dialog first
  useEffect(() => () => send(false), [editor, send]);
  const active = useEditorState({
    editor,
    selector: ({ editor: e }) => (e ? TOOLS.map((tool) => tool !== 'divider' && tool.active(e)) : inactive),
  }) ?? inactive;

  // A value from outside (the dialog opening) is loaded; the editor's own changes come back equal.
  useEffect(() => {
    if (!editor || editor.isDestroyed || !target) return;
    if (JSON.stringify(editor.getJSON()) !== JSON.stringify(target)) editor.commands.setContent(target, false);
  }, [editor, target]);

  return (
    <div className="rounded-md border border-input focus-within:border-ring" data-testid="brief-editor">
      <div className="flex items-center gap-0.5 border-b px-1 py-1" role="toolbar" aria-label="Brief formatting">
        {TOOLS.map((tool, i) =>
          tool === 'divider' ? (
            <span key={i} className="mx-1 h-4 w-px bg-border" aria-hidden />
          ) : (
            <Tooltip key={tool.label}>
              <TooltipTrigger asChild>
                <button
                  type="button"
                  aria-label={tool.label}
                  aria-pressed={active[i]}
                  className={cn(
                    'inline-flex h-7 w-7 items-center justify-center rounded text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground [&_svg]:size-4',
                    active[i] && 'bg-accent text-accent-foreground',
                  )}
                  // The text keeps its focus and selection.
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => editor && tool.run(editor)}
                >
                  {tool.icon}
                </button>
              </TooltipTrigger>
              <TooltipContent>{tool.label}</TooltipContent>
            </Tooltip>
          ),
        )}
      </div>
      <EditorContent editor={editor} />
    </div>
  );
}
