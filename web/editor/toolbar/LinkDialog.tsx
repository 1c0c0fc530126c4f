import { useEffect, useRef, useState } from 'react';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { Label } from '@/ui/label';
import { checkLinkAddress } from './commands';

export interface LinkDialogProps {
  open: boolean;
  initialHref: string;
  onOpenChange: (open: boolean) => void;
  onSubmit: (href: string) => void;
  // closed without a link: the editor takes the focus back
  onClosed?: () => void;
}

export function LinkDialog({ open, initialHref, onOpenChange, onSubmit, onClosed }: LinkDialogProps) {
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  // submitted once the dialog has let go of the focus, so the editor can take it back
  const submitted = useRef<string | null>(null);
  useEffect(() => {
    if (!open) return;
    setText(initialHref);
    setError(null);
  }, [open, initialHref]);

  const submit = () => {
    const checked = checkLinkAddress(text);
    if (!checked) return;
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    submitted.current = checked.url;
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-w-md"
        aria-describedby={undefined}
        onOpenAutoFocus={(e) => {
          e.preventDefault();
          field.current?.focus();
        }}
        onCloseAutoFocus={(e) => {
          e.preventDefault();
          const value = submitted.current;
          submitted.current = null;
          if (value) onSubmit(value);
          else onClosed?.();
        }}
      >
        <DialogHeader>
          <DialogTitle>Insert link</DialogTitle>
        </DialogHeader>
        <div className="grid gap-1.5">
          <Label htmlFor="np-link-address">Address</Label>
          <Input
            id="np-link-address"
            ref={field}
            placeholder="example.com/page"
            spellCheck={false}
            autoComplete="off"
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              setError(null);
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                submit();
              }
            }}
          />
          {error ? (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          ) : null}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={!text.trim()} onClick={submit}>
            Apply
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
