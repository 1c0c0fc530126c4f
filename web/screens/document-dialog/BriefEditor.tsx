import { useEffect, useMemo, useRef } from 'react';
import { EditorContent, useEditor, type Editor } from '@tiptap/react';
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

export function BriefEditor({ value, onChange, placeholder = BRIEF_PLACEHOLDER, id }: BriefEditorProps) {
  const target = useMemo(() => briefContent(summaryToDoc(value) as JSONContent), [value]);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const editor = useEditor(
    {
      extensions: [...briefExtensions, Placeholder.configure({ placeholder })],
      content: target,
      editorProps: { attributes: { class: 'np-brief-input', 'aria-label': 'Brief', ...(id ? { id } : {}) } },
      onUpdate: ({ editor: e }) => onChangeRef.current(e.getJSON() as Record<string, unknown>),
    },
    [placeholder],
  );

  // A value from outside (the dialog opening) is loaded; the editor's own changes come back equal.
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    if (JSON.stringify(editor.getJSON()) !== JSON.stringify(target)) editor.commands.setContent(target, false);
  }, [editor, target]);

  return (
    <div className="rounded-md border border-input shadow-sm focus-within:ring-1 focus-within:ring-ring" data-testid="brief-editor">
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
                  aria-pressed={editor ? tool.active(editor) : false}
                  className={cn(
                    'inline-flex h-7 w-7 items-center justify-center rounded text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground [&_svg]:size-4',
                    editor && tool.active(editor) && 'bg-accent text-accent-foreground',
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
