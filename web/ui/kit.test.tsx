import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import * as React from 'react';
import { cn } from './cn';
import { Button } from './button';
import { Badge } from './badge';
import { Dialog, DialogContent, DialogTitle } from './dialog';
import { Progress } from './progress';
import { Slider } from './slider';

afterEach(cleanup);

describe('cn', () => {
  it.each([
    [['px-2', 'px-4'], 'px-4'],
    [['text-sm', false, null, undefined, { 'font-bold': true, italic: false }], 'text-sm font-bold'],
    [['bg-primary', ['bg-primary/10', 'h-9']], 'bg-primary/10 h-9'],
  ])('%j', (args, out) => {
    expect(cn(...(args as Parameters<typeof cn>))).toBe(out);
  });
});

describe('kit', () => {
  it('a caller class overrides the variant class, and refs reach the element', () => {
    const ref = React.createRef<HTMLButtonElement>();
    render(
      <Button ref={ref} variant="outline" size="sm" className="h-12">
        Go
      </Button>,
    );
    const button = screen.getByRole('button', { name: 'Go' });
    expect(ref.current).toBe(button);
    expect(button.className).toContain('h-12');
    expect(button.className).not.toContain('h-8');
    expect(button.className).toContain('border-input');
    expect(Button.displayName).toBe('Button');
  });

  it('a busy button keeps the focus and reads as disabled, but no press of it acts until it is free', () => {
    const onClick = vi.fn();
    const onSubmit = vi.fn((e: React.FormEvent) => e.preventDefault());
    const onRow = vi.fn();
    const form = (busy: boolean) => (
      <form onSubmit={onSubmit}>
        <div onClick={onRow}>
          <Button type="submit" busy={busy} onClick={onClick}>
            Save
          </Button>
        </div>
      </form>
    );
    const { rerender } = render(form(false));
    const button = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    button.focus();
    rerender(form(true));
    expect(document.activeElement).toBe(button);
    expect([button.disabled, button.getAttribute('aria-disabled')]).toEqual([false, 'true']);
    expect(button.className).toContain('aria-disabled:opacity-50');
    fireEvent.click(button);
    expect([onClick, onSubmit, onRow].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);

    rerender(form(false));
    expect(button.hasAttribute('aria-disabled')).toBe(false);
    fireEvent.click(button);
    expect([onClick, onSubmit, onRow].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
  });

  it('a button disabled for want of something to act on stays truly disabled, busy or not', () => {
    render(
      <Button disabled busy>
        Send
      </Button>,
    );
    expect((screen.getByRole('button', { name: 'Send' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('asChild gives the classes to the single child', () => {
    render(
      <Button asChild variant="link">
        <a href="https://example.test/">Out</a>
      </Button>,
    );
    const link = screen.getByRole('link', { name: 'Out' });
    expect(link.className).toContain('underline-offset-4');
  });

  it('badges take their variant', () => {
    render(<Badge variant="warning">In review</Badge>);
    expect(screen.getByText('In review').className).toContain('bg-warning/10');
  });

  it('an open dialog ends with a close control named Close', () => {
    render(
      <Dialog open>
        <DialogContent aria-describedby={undefined}>
          <DialogTitle>Title</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();
  });

  it('the progress indicator moves left by what is missing', () => {
    const { container } = render(<Progress value={30} />);
    expect((container.querySelector('[data-state]')!.firstElementChild as HTMLElement).style.transform).toBe('translateX(-70%)');
    cleanup();
    const empty = render(<Progress />);
    expect((empty.container.firstElementChild!.firstElementChild as HTMLElement).style.transform).toBe('translateX(-100%)');
  });

  it.each([
    [{ value: [10, 20] }, 2],
    [{ defaultValue: [5] }, 1],
    [{ min: 3 }, 1],
  ])('a slider with %j has %i thumbs', (props, thumbs) => {
    render(<Slider {...props} />);
    expect(screen.getAllByRole('slider')).toHaveLength(thumbs);
  });
});
