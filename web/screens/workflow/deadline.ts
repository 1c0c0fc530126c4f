const DAY_MS = 86_400_000;

export interface Deadline {
  text: string;
  overdue: boolean;
  /** Fill of the progress bar in per cent, or null when no bar shows. */
  bar: number | null;
}

function toMs(t: string | number | null | undefined): number | null {
  if (t == null || t === '') return null;
  const ms = typeof t === 'number' ? t : Date.parse(t);
  return Number.isFinite(ms) ? ms : null;
}

const shortDate = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', timeZone: 'UTC' });

export function computeDeadline(
  startAt: string | number | null | undefined,
  dueAt: string | number | null | undefined,
  done: boolean,
  now: number = Date.now(),
): Deadline {
  const due = toMs(dueAt);
  if (due == null) return { text: 'No deadline', overdue: false, bar: null };
  const daysLeft = Math.floor((due - now) / DAY_MS);
  const overdue = !done && due < now;
  let text: string;
  if (done) text = shortDate.format(due);
  else if (overdue) text = `${Math.abs(daysLeft)}d overdue`;
  else if (daysLeft === 0) text = 'Due today';
  else if (daysLeft === 1) text = 'Due tomorrow';
  else text = `${daysLeft}d left`;
  const start = toMs(startAt);
  let bar: number | null = null;
  if (start != null && !done) {
    if (overdue || due <= start) bar = 100;
    else bar = Math.min(100, Math.max(0, ((now - start) / (due - start)) * 100));
  }
  return { text, overdue, bar };
}
