import { useRef, useState } from 'react';
import { Check, Minus, Pipette } from 'lucide-react';
import { hexColourPattern } from '@/contract';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Input } from '@/ui/input';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import type { Swatch } from '../tables';
import { readRecentColours, recordRecentColour } from './recentColours';
import { keepEditorFocus } from '@/ui/toolbar-button';

export interface ColourPickerProps {
  colours: readonly Swatch[];
  value: string;
  onPick: (colour: string | null) => void;
  allowCustom?: boolean;
}

const defaultCustom = '#3b82f6';

function SwatchButton({ label, colour, current, onPick }: { label: string; colour: string | null; current: boolean; onPick: () => void }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={label}
          data-colour={colour ?? ''}
          onMouseDown={keepEditorFocus}
          onClick={onPick}
          className="relative flex h-[22px] w-[22px] items-center justify-center rounded-[5px] border border-black/15 transition-transform hover:scale-110 focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
          style={{ background: colour ?? 'hsl(var(--background))' }}
        >
          {colour === null ? <Minus className="h-3 w-3 text-muted-foreground" aria-hidden /> : null}
          {current && colour !== null ? (
            <Check className="h-3.5 w-3.5 text-white" strokeWidth={3} style={{ filter: 'drop-shadow(0 0 1px #000a)' }} aria-hidden />
          ) : null}
        </button>
      </TooltipTrigger>
      <TooltipContent side="top">{label}</TooltipContent>
    </Tooltip>
  );
}

// Mounted when its popover opens: the recent list and the custom text start afresh each time.
export function ColourPicker({ colours, value, onPick, allowCustom = true }: ColourPickerProps) {
  const [recent, setRecent] = useState<string[]>(() => readRecentColours());
  const [custom, setCustom] = useState(defaultCustom);
  const chooser = useRef<HTMLInputElement>(null);

  const pick = (colour: string | null) => {
    setRecent(recordRecentColour(colour));
    onPick(colour);
  };
  const customValid = hexColourPattern.test(custom);
  const current = value.toLowerCase();

  return (
    <div className="grid gap-2" data-colour-picker>
      <div className="grid grid-cols-6 gap-1.5">
        {colours.map((c) => (
          <SwatchButton
            key={c.label}
            label={c.label}
            colour={c.value}
            current={!!c.value && c.value.toLowerCase() === current}
            onPick={() => pick(c.value)}
          />
        ))}
      </div>
      {recent.length ? (
        <>
          <div className="h-px bg-border" />
          <div className="text-xs font-medium text-muted-foreground">Recent</div>
          <div className="flex gap-1.5" data-recent>
            {recent.map((c) => (
              <SwatchButton key={c} label={c} colour={c} current={c.toLowerCase() === current} onPick={() => pick(c)} />
            ))}
          </div>
        </>
      ) : null}
      {allowCustom ? (
        <>
          <div className="h-px bg-border" />
          <div className="flex items-center gap-1.5">
            <Tooltip>
              <TooltipTrigger asChild>
                <button
                  type="button"
                  aria-label="Choose a custom colour"
                  onMouseDown={keepEditorFocus}
                  onClick={() => chooser.current?.click()}
                  className="relative flex h-7 w-7 shrink-0 items-center justify-center rounded-md border border-black/15"
                  style={{ background: customValid ? custom : 'hsl(var(--background))' }}
                >
                  <Pipette className="h-3.5 w-3.5 text-white" style={{ filter: 'drop-shadow(0 0 1px #000a)' }} aria-hidden />
                </button>
              </TooltipTrigger>
              <TooltipContent side="top">Choose a custom colour</TooltipContent>
            </Tooltip>
            <input
              ref={chooser}
              type="color"
              tabIndex={-1}
              aria-hidden
              className="sr-only"
              value={customValid ? custom.toLowerCase() : defaultCustom}
              onChange={(e) => setCustom(e.target.value)}
            />
            <Input
              aria-label="Custom colour"
              value={custom}
              spellCheck={false}
              onChange={(e) => setCustom(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== 'Enter') return;
                e.preventDefault();
                if (customValid) pick(custom);
              }}
              className={cn('h-7 w-24 px-2 font-mono text-xs')}
            />
            <Button type="button" size="sm" className="h-7" disabled={!customValid} onMouseDown={keepEditorFocus} onClick={() => pick(custom)}>
              Apply
            </Button>
          </div>
        </>
      ) : null}
    </div>
  );
}
