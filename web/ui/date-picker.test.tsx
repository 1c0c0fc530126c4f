import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import * as React from 'react';
import { DatePicker, monthGrid, pageDay } from './date-picker';
import { dayText, minSelectableDay, parseDay, todayUtc } from '@/services/days';

// A zone behind UTC, so that the UTC day and the local day can differ.
process.env.TZ = 'America/New_York';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const at = (iso: string) => vi.useFakeTimers({ toFake: ['Date'], now: new Date(iso) });

describe('day rules', () => {
  it('a month that starts on a Monday begins with its own first day', () => {
    const grid = monthGrid({ year: 2027, month: 2 }).map(dayText);
    expect(grid).toHaveLength(42);
    expect(grid[0]).toBe('2027-02-01');
    expect(grid[27]).toBe('2027-02-28');
    expect(grid.slice(28)).toEqual(Array.from({ length: 14 }, (_, i) => `2027-03-${String(i + 1).padStart(2, '0')}`));
  });

  it('leading days come from the previous month', () => {
    const grid = monthGrid({ year: 2025, month: 3 }).map(dayText);
    expect(grid.slice(0, 6)).toEqual(['2025-02-24', '2025-02-25', '2025-02-26', '2025-02-27', '2025-02-28', '2025-03-01']);
  });

  it('Page Down from 31 January lands on the last day of February', () => {
    expect(dayText(pageDay(parseDay('2025-01-31')!, 1))).toBe('2025-02-28');
    expect(dayText(pageDay(parseDay('2024-01-31')!, 1))).toBe('2024-02-29');
    expect(dayText(pageDay(parseDay('2025-01-15')!, -1))).toBe('2024-12-15');
  });

  it.each(['2025-3-07', '2025-03-07T00:00', ' 2025-03-07', '2025-02-30', '', undefined])('%j is no day', (text) => {
    expect(parseDay(text)).toBeUndefined();
  });

  it('today is already the next day just after midnight UTC', () => {
    at('2025-03-08T00:30:00Z');
    expect(new Date().getDate()).toBe(7);
    expect(todayUtc()).toBe('2025-03-08');
    expect(minSelectableDay('2025-03-09')).toBe('2025-03-08');
    expect(minSelectableDay('2025-03-01')).toBe('2025-03-01');
  });
});

function Picker(props: { initial?: string; min?: string; onChange?: (d: string) => void }) {
  const [value, setValue] = React.useState(props.initial ?? '');
  return (
    <DatePicker
      aria-label="Due date"
      value={value}
      min={props.min}
      onChange={(d) => {
        props.onChange?.(d);
        setValue(d);
      }}
    />
  );
}

const cell = (label: string) => screen.getByRole('gridcell', { name: label });

describe('DatePicker', () => {
  it('a value that is not a day shows the placeholder and opens at min', () => {
    at('2025-03-20T12:00:00Z');
    render(<Picker initial="07/03/2025" min="2025-05-15" />);
    const trigger = screen.getByRole('button', { name: 'Due date' });
    expect(trigger.textContent).toContain('Pick a date');
    fireEvent.click(trigger);
    expect(screen.getByText('May 2025')).toBeTruthy();
    expect(screen.getAllByRole('gridcell')).toHaveLength(42);
  });

  it('days before min are disabled, and so is Today before min', () => {
    at('2025-03-10T12:00:00Z');
    const onChange = vi.fn();
    render(<Picker min="2025-03-15" onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Due date' }));
    expect(cell('14 Mar 2025').getAttribute('aria-disabled')).toBe('true');
    expect(cell('28 Feb 2025').getAttribute('aria-disabled')).toBe('true');
    expect(cell('15 Mar 2025').getAttribute('aria-disabled')).toBeNull();
    fireEvent.click(cell('14 Mar 2025'));
    expect(onChange).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: 'Today' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(cell('16 Mar 2025'));
    expect(onChange).toHaveBeenCalledWith('2025-03-16');
    expect(screen.getByRole('button', { name: 'Due date' }).textContent).toContain('16 Mar 2025');
  });

  it('arrow keys cross month ends and the shown month follows; Clear empties', async () => {
    at('2025-03-10T12:00:00Z');
    const onChange = vi.fn();
    render(<Picker initial="2025-03-31" onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Due date' }));
    expect(cell('31 Mar 2025').tabIndex).toBe(0);
    fireEvent.keyDown(cell('31 Mar 2025'), { key: 'ArrowRight' });
    expect(screen.getByText('April 2025')).toBeTruthy();
    expect(cell('1 Apr 2025').tabIndex).toBe(0);
    fireEvent.keyDown(cell('1 Apr 2025'), { key: 'ArrowUp' });
    expect(screen.getByText('March 2025')).toBeTruthy();
    expect(cell('25 Mar 2025').getAttribute('data-cursor')).toBe('true');
    fireEvent.keyDown(cell('25 Mar 2025'), { key: 'PageDown' });
    expect(cell('25 Apr 2025').getAttribute('data-cursor')).toBe('true');
    await act(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    expect(document.activeElement).toBe(cell('25 Apr 2025'));
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(onChange).toHaveBeenLastCalledWith('');
  });

  it('the month buttons move the view but not the cursor', () => {
    at('2025-12-10T12:00:00Z');
    render(<Picker />);
    fireEvent.click(screen.getByRole('button', { name: 'Due date' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(screen.getByText('January 2026')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    expect(screen.getByText('November 2025')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(cell('10 Dec 2025').tabIndex).toBe(0);
  });

  it('from the keyboard: Tab goes into the calendar, round its controls, and Escape gives the focus back', async () => {
    at('2025-03-10T12:00:00Z');
    render(
      <>
        <Picker initial="2025-03-12" />
        <input aria-label="Next field" />
      </>,
    );
    const trigger = screen.getByRole('button', { name: 'Due date' });
    trigger.focus();
    fireEvent.click(trigger);
    expect(document.activeElement).toBe(trigger);
    // one Tab stop among the days
    expect(screen.getAllByRole('gridcell').filter((c) => c.tabIndex === 0)).toEqual([cell('12 Mar 2025')]);
    const tab = fireEvent.keyDown(trigger, { key: 'Tab' });
    expect(tab).toBe(false);
    expect(document.activeElement).toBe(cell('12 Mar 2025'));
    expect(screen.getByText('March 2025')).toBeTruthy();
    // the last control wraps round to the first, and back
    const today = screen.getByRole('button', { name: 'Today' });
    today.focus();
    expect(fireEvent.keyDown(today, { key: 'Tab' })).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Previous month' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(today);
    // a Tab inside the controls is the browser's own
    cell('12 Mar 2025').focus();
    expect(fireEvent.keyDown(cell('12 Mar 2025'), { key: 'Tab' })).toBe(true);
    fireEvent.keyDown(cell('12 Mar 2025'), { key: 'Escape' });
    expect(screen.queryByRole('grid')).toBeNull();
    // the popover hands the focus back in a task of its own
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(document.activeElement).toBe(trigger);
    // closed, Tab is the browser's again
    expect(fireEvent.keyDown(trigger, { key: 'Tab' })).toBe(true);
  });

  it('with the cursor in another month, the shown month\'s first day is the Tab stop', () => {
    at('2025-03-10T12:00:00Z');
    render(<Picker initial="2025-03-12" />);
    fireEvent.click(screen.getByRole('button', { name: 'Due date' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(screen.getAllByRole('gridcell').filter((c) => c.tabIndex === 0)).toEqual([cell('1 Apr 2025')]);
    fireEvent.focus(cell('1 Apr 2025'));
    expect(cell('1 Apr 2025').getAttribute('data-cursor')).toBe('true');
  });
});
