import { useEffect, useRef, useState } from 'react';
import { Button } from '@/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/ui/dialog';
import { Input } from '@/ui/input';
import { parseFontSize, sizeWithoutUnit } from './commands';

export interface FontSizeDialogProps {
  open: boolean;
  current: string;
  onOpenChange: (open: boolean) => void;
  onApply: (size: string) => void;
  // closed without applying: the editor takes the focus back
  onClosed?: () => void;
}

export function FontSizeDialog({ open, current, onOpenChange, onApply, onClosed }: FontSizeDialogProps) {
  const [text, setText] = useState('');
  const field = useRef<HTMLInputElement>(null);
  // applied once the dialog has let go of the focus, so the editor can take it back
  const applied = useRef<string | null>(null);
  useEffect(() => {
    if (open) setText(sizeWithoutUnit(current));
  }, [open, current]);

  const size = parseFontSize(text);
  const apply = () => {
    if (size === null) return;
    applied.current = `${size}pt`;
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-w-xs"
        aria-describedby={undefined}
        onOpenAutoFocus={(e) => {
          e.preventDefault();
          field.current?.focus();
          field.current?.select();
        }}
        onCloseAutoFocus={(e) => {
          e.preventDefault();
          const value = applied.current;
          applied.current = null;
          if (value) onApply(value);
          else onClosed?.();
        }}
      >
        <DialogHeader>
          <DialogTitle>Font size</DialogTitle>
        </DialogHeader>
        <div className="grid gap-1.5">
          <div className="flex items-center gap-2">
            <Input
              ref={field}
              aria-label="Font size in points"
              inputMode="decimal"
              className="w-24"
              value={text}
              onChange={(e) => setText(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  apply();
                }
              }}
            />
            <span className="text-sm text-muted-foreground">points</span>
          </div>
          {text !== '' && size === null ? <p className="text-sm text-destructive">Pick a size between 4 and 400.</p> : null}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={size === null} onClick={apply}>
            Apply
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
