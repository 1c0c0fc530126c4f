import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import * as React from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { Dialog, DialogContent, DialogTitle } from './dialog';
import { useFocusFallback, type FocusFallback } from './focus-fallback';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from './tooltip';

afterEach(cleanup);

// A bar whose dialog's action replaces the button that opened it, as a workflow move does.
function Bar({ keepOpener = false }: { keepOpener?: boolean }) {
  const [open, setOpen] = React.useState(false);
  const [done, setDone] = React.useState(false);
  return (
    <div>
      <button>Before</button>
      <div>
        {done && !keepOpener ? (
          <button key="reopen">Reopen</button>
        ) : (
          <button key="send-back" onClick={() => setOpen(true)}>
            Send back
          </button>
        )}
        <Dialog open={open} onOpenChange={setOpen}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>Send back</DialogTitle>
            <button
              onClick={() => {
                setOpen(false);
                setDone(true);
              }}
            >
              Do it
            </button>
          </DialogContent>
        </Dialog>
      </div>
      <button>After</button>
      <textarea aria-label="Text" />
    </div>
  );
}

// A screen that names where the focus goes for the controls inside it.
function Screen({ fallback, children }: { fallback: FocusFallback | null; children: React.ReactNode }) {
  const ref = React.useRef<HTMLDivElement>(null);
  useFocusFallback(ref, fallback ?? (() => false));
  return <div ref={ref}>{children}</div>;
}

async function openAndAct() {
  const opener = screen.getByRole('button', { name: 'Send back' });
  opener.focus();
  fireEvent.click(opener);
  const act_ = await screen.findByRole('button', { name: 'Do it' });
  await act(async () => {
    fireEvent.click(act_);
  });
  expect(screen.queryByRole('dialog')).toBeNull();
  const el = document.activeElement;
  return el === document.body ? 'body' : (el?.getAttribute('aria-label') ?? el?.textContent);
}

const toText: FocusFallback = () => {
  screen.getByRole('textbox', { name: 'Text' }).focus();
  return true;
};

describe('the focus after a dialog whose action removed its opener', () => {
  it.each<[string, FocusFallback | null, boolean, string]>([
    ['the screen names its text', toText, false, 'Text'],
    ['no fallback: the control that took the opener’s place', null, false, 'Reopen'],
    ['a fallback that cannot take it now: the control in the opener’s place', () => false, false, 'Reopen'],
    ['the opener is still there: the opener', toText, true, 'Send back'],
  ])('%s', async (_, fallback, keepOpener, expected) => {
    render(<Screen fallback={fallback}><Bar keepOpener={keepOpener} /></Screen>);
    expect(await openAndAct()).toBe(expected);
  });

  it('goes to the next control when nothing took the opener’s place', async () => {
    function Gone() {
      const [open, setOpen] = React.useState(false);
      const [shown, setShown] = React.useState(true);
      return (
        <div>
          <button>Before</button>
          <span>
            {shown ? <button onClick={() => setOpen(true)}>Send back</button> : null}
            <Dialog open={open} onOpenChange={setOpen}>
              <DialogContent aria-describedby={undefined}>
                <DialogTitle>Delete</DialogTitle>
                <button onClick={() => (setOpen(false), setShown(false))}>Do it</button>
              </DialogContent>
            </Dialog>
          </span>
          <button>After</button>
        </div>
      );
    }
    render(<Gone />);
    expect(await openAndAct()).toBe('After');
  });
});

// A dialog whose controls show their tips on focus.
function TippedDialog({ onOpenChange, children }: { onOpenChange: (open: boolean) => void; children?: React.ReactNode }) {
  return (
    <Dialog open onOpenChange={onOpenChange}>
      <DialogContent aria-describedby={undefined}>
        <DialogTitle>Brief</DialogTitle>
        {['Bold', 'Italic'].map((name) => (
          <Tooltip key={name}>
            <TooltipTrigger asChild>
              <button>{name}</button>
            </TooltipTrigger>
            <TooltipContent>{name} tip</TooltipContent>
          </Tooltip>
        ))}
        {children}
      </DialogContent>
    </Dialog>
  );
}

describe('Escape in a dialog with tooltips', () => {
  it('closes the dialog at once while a tooltip shown by the focus is up, and the tip never holds the focus', async () => {
    const changes: boolean[] = [];
    render(
      <TooltipProvider delayDuration={0}>
        <TippedDialog onOpenChange={(open) => changes.push(open)} />
      </TooltipProvider>,
    );
    for (const name of ['Bold', 'Italic']) {
      act(() => screen.getByRole('button', { name }).focus());
      expect((await screen.findByRole('tooltip')).textContent).toBe(`${name} tip`);
      expect(document.activeElement?.textContent).toBe(name);
    }
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(changes).toEqual([false]);
  });

  it('closes when something else took the key and left the dialog open, and once only when the dialog itself took it', async () => {
    const taken: boolean[] = [];
    render(
      <TooltipProvider delayDuration={0}>
        <TippedDialog onOpenChange={(open) => taken.push(open)}>
          <textarea aria-label="Text" />
        </TippedDialog>
      </TooltipProvider>,
    );
    // takes Escape before any layer hears it, and closes nothing
    const taker = (e: KeyboardEvent) => e.key === 'Escape' && e.preventDefault();
    window.addEventListener('keydown', taker, true);
    try {
      act(() => screen.getByLabelText('Text').focus());
      fireEvent.keyDown(screen.getByLabelText('Text'), { key: 'Escape' });
      await act(() => new Promise((r) => setTimeout(r, 5)));
    } finally {
      window.removeEventListener('keydown', taker, true);
    }
    expect(taken).toEqual([false]);

    cleanup();
    const once: boolean[] = [];
    function Closing() {
      const [open, setOpen] = React.useState(true);
      return (
        <Dialog open={open} onOpenChange={(next) => (once.push(next), setOpen(next))}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>Plain</DialogTitle>
            <textarea aria-label="Text" />
          </DialogContent>
        </Dialog>
      );
    }
    render(<Closing />);
    act(() => screen.getByLabelText('Text').focus());
    fireEvent.keyDown(screen.getByLabelText('Text'), { key: 'Escape' });
    await act(() => new Promise((r) => setTimeout(r, 5)));
    expect(once).toEqual([false]);
  });

  it('closes only the dialog opened from it', async () => {
    const outer: boolean[] = [];
    const inner: boolean[] = [];
    render(
      <TooltipProvider delayDuration={0}>
        <TippedDialog onOpenChange={(open) => outer.push(open)}>
          <TippedDialog onOpenChange={(open) => inner.push(open)} />
        </TippedDialog>
      </TooltipProvider>,
    );
    const innerBold = screen.getAllByRole('button', { name: 'Bold' }).at(-1)!;
    act(() => innerBold.focus());
    await screen.findByRole('tooltip');
    fireEvent.keyDown(innerBold, { key: 'Escape' });
    expect(inner).toEqual([false]);
    expect(outer).toEqual([]);
  });
});
