import { useEffect, useRef, useState } from 'react';
import { apiPath, apiRequest } from '@/services/api';
import { documentUpdateSchema, requestBody, textLimits } from '@/contract';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';

export interface DocumentTitleFieldProps {
  docId: string;
  title: string;
  canRename: boolean;
  onRenamed: (title: string) => void;
  onError: (text: string) => void;
}

const BOUNDS = 'min-w-[5rem] max-w-[22rem] truncate text-sm font-semibold';

// The document's title, renamed in place: Enter or leaving commits, Escape gives up.
export function DocumentTitleField({ docId, title, canRename, onRenamed, onError }: DocumentTitleFieldProps) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(title);
  const sending = useRef(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!editing) setDraft(title);
  }, [title, editing]);

  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);

  const commit = async () => {
    if (sending.current || !editing) return;
    setEditing(false);
    const next = draft.trim();
    if (!next || next === title) {
      setDraft(title);
      return;
    }
    const old = title;
    sending.current = true;
    onRenamed(next);
    try {
      await apiRequest(apiPath`/documents/${docId}`, { method: 'PATCH', body: requestBody(documentUpdateSchema, { title: next }) });
    } catch {
      onRenamed(old);
      setDraft(old);
      onError('Could not rename this document.');
    } finally {
      sending.current = false;
    }
  };

  if (!canRename) {
    return (
      <Tooltip>
        <TooltipTrigger asChild>
          <h1 className={BOUNDS} data-testid="doc-title">
            {title}
          </h1>
        </TooltipTrigger>
        <TooltipContent side="bottom">{title}</TooltipContent>
      </Tooltip>
    );
  }
  if (editing) {
    return (
      <input
        ref={field}
        aria-label="Document title"
        data-testid="doc-title-field"
        className="min-w-[5rem] max-w-[22rem] rounded-md border border-input bg-background px-1.5 py-0.5 text-sm font-semibold outline-none focus-visible:ring-1 focus-visible:ring-ring"
        style={{ width: `${Math.max(5, draft.length + 2)}ch` }}
        value={draft}
        maxLength={textLimits.title}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => void commit()}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            void commit();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            setDraft(title);
            setEditing(false);
          }
        }}
      />
    );
  }
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          data-testid="doc-title"
          className={`${BOUNDS} rounded-md border border-transparent px-1.5 py-0.5 text-left hover:border-input`}
          onClick={() => setEditing(true)}
        >
          {title}
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom">Rename</TooltipContent>
    </Tooltip>
  );
}
