// Calendar days as texts "YYYY-MM-DD"; a day always means a UTC day.

export interface Day {
  year: number;
  month: number; // 1-12
  day: number;
}

const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

// Only the exact form counts, and only a date that exists.
export function parseDay(text: unknown): Day | undefined {
  if (typeof text !== 'string') return undefined;
  const m = DAY_TEXT.exec(text);
  if (!m) return undefined;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return undefined;
  return { year, month, day };
}

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export function dayText(d: Day): string {
  return `${pad(d.year, 4)}-${pad(d.month)}-${pad(d.day)}`;
}

export function dayNumber(d: Day): number {
  return d.year * 10000 + d.month * 100 + d.day;
}

// A local date; setFullYear keeps years below 100 as they are.
function localDate(year: number, monthIndex: number, day: number): Date {
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, monthIndex, day);
  return date;
}

export function daysInMonth(year: number, month: number): number {
  return localDate(year, month, 0).getDate();
}

// 0 for Monday .. 6 for Sunday.
export function mondayWeekday(year: number, month: number, day = 1): number {
  return (localDate(year, month - 1, day).getDay() + 6) % 7;
}

export function todayUtc(now: Date = new Date()): string {
  return dayText({ year: now.getUTCFullYear(), month: now.getUTCMonth() + 1, day: now.getUTCDate() });
}

export function utcDayStart(day: string): string {
  return `${day}T00:00:00.000Z`;
}

export function utcDayEnd(day: string): string {
  return `${day}T23:59:59.999Z`;
}

export function isoDay(time: string | null | undefined): string {
  return typeof time === 'string' ? time.slice(0, 10) : '';
}

export function formatUtcDate(time: string | number | Date | null | undefined, locale?: string): string {
  if (time === null || time === undefined || time === '') return '';
  const date = time instanceof Date ? time : new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleDateString(locale, { timeZone: 'UTC' });
}

export function minSelectableDay(day: string, now: Date = new Date()): string {
  const today = todayUtc(now);
  const given = parseDay(day);
  if (!given) return today;
  return dayNumber(given) < dayNumber(parseDay(today)!) ? day : today;
}

// Steps by whole days through the calendar of the local time zone.
export function addDays(d: Day, days: number): Day {
  const date = localDate(d.year, d.month - 1, d.day + days);
  return { year: date.getFullYear(), month: date.getMonth() + 1, day: date.getDate() };
}

const MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

export function monthName(month: number): string {
  return MONTHS[month - 1];
}

// "7 Mar 2025"
export function shownDay(d: Day): string {
  return `${d.day} ${monthName(d.month).slice(0, 3)} ${d.year}`;
}

// "2026-03-07 09:05 UTC" from an ISO time; empty when it is not one.
export function utcMinute(time: unknown): string {
  if (typeof time !== 'string' || !/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(time)) return '';
  return `${time.slice(0, 16).replace('T', ' ')} UTC`;
}
