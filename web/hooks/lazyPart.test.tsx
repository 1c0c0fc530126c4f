import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { lazyPart } from './lazyPart';

afterEach(cleanup);

const Dialog = ({ open, name }: { open: boolean; name: string }) => <p>{open ? `open ${name}` : `closed ${name}`}</p>;

describe('a part of a screen whose code loads apart', () => {
  it('asks for its code only once it is wanted, and shows it when it comes', async () => {
    let arrive!: (c: typeof Dialog) => void;
    const load = vi.fn(() => new Promise<typeof Dialog>((r) => (arrive = r)));
    const { Part } = lazyPart(load, (p) => p.open);
    const { rerender, container } = render(<Part open={false} name="a" />);
    expect(load).not.toHaveBeenCalled();
    expect(container.textContent).toBe('');
    rerender(<Part open name="a" />);
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => arrive(Dialog));
    expect(screen.getByText('open a')).toBeTruthy();
  });

  it('loaded ahead, every instance shows, closed ones too, and the code is asked for once', async () => {
    const load = vi.fn(async () => Dialog);
    const part = lazyPart(load, (p) => p.open);
    render(
      <>
        <part.Part open={false} name="one" />
        <part.Part open={false} name="two" />
      </>,
    );
    await act(() => part.load());
    expect(screen.getByText('closed one')).toBeTruthy();
    expect(screen.getByText('closed two')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('asked for again after a failed load', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const load = vi.fn().mockRejectedValueOnce(new Error('missing')).mockResolvedValue(Dialog);
    const part = lazyPart<{ open: boolean; name: string }>(load, (p) => p.open);
    const { rerender } = render(<part.Part open name="x" />);
    await act(async () => {});
    expect(screen.queryByText('open x')).toBeNull();
    rerender(<part.Part open={false} name="x" />);
    rerender(<part.Part open name="x" />);
    await act(async () => {});
    expect(screen.getByText('open x')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
