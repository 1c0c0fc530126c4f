import type { Ref } from 'react';
import { AutoTextarea } from '@/ui/auto-textarea';
import { Button } from '@/ui/button';
import { sendKeys } from './sendKeys';
import type { CommentRequests } from './useCommentRequests';

// The card that writes a new thread on the passage chosen, beside its line.
export function ComposerCard({
  cardRef,
  textRef,
  style,
  quote,
  requests,
}: {
  cardRef: Ref<HTMLDivElement>;
  textRef: Ref<HTMLTextAreaElement>;
  style: React.CSSProperties;
  quote: string | undefined;
  requests: CommentRequests;
}) {
  const { composerText, setComposerText, create, cancel, error, busy } = requests;
  return (
    <div
      ref={cardRef}
      style={style}
      data-comment-composer
      className="pointer-events-auto absolute right-0 w-[17.5rem] rounded-lg border bg-card p-3 text-card-foreground shadow-md"
    >
      <p className="mb-2 line-clamp-2 border-l-2 border-primary/60 pl-2 text-xs italic text-muted-foreground">{quote}</p>
      <AutoTextarea
        ref={textRef}
        minRows={3}
        placeholder="Add a comment…"
        aria-label="Add a comment"
        value={composerText}
        onChange={(e) => setComposerText(e.target.value)}
        onKeyDown={sendKeys(() => void create(), cancel)}
        className="text-sm"
      />
      {error ? (
        <p className="mt-1.5 text-xs text-destructive" role="alert">
          {error}
        </p>
      ) : null}
      <div className="mt-2 flex justify-end gap-2">
        <Button type="button" variant="ghost" size="sm" onClick={cancel}>
          Cancel
        </Button>
        <Button type="button" size="sm" disabled={!composerText.trim()} busy={busy !== null} onClick={() => void create()}>
          Comment
        </Button>
      </div>
    </div>
  );
}
