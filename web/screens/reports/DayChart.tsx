import { useLayoutEffect, useRef } from 'react';
import { cn } from '@/ui/cn';
import { SERIES, dayLabel, formatNumber, isQuietDay, labelledDays, type DayRow } from './report';

const PLOT = 200;
const LABELS = 26;
const COLUMN = 38;
const BAR = 6;
const GAP = 2;
const RADIUS = 3;
const STUB = 2;
const GROUP = SERIES.length * BAR + (SERIES.length - 1) * GAP;
// Room for the last day's label, which is centred on its column.
const SLACK = 16;

// A bar standing on the base line with its two top corners rounded.
function barPath(x: number, h: number): string {
  const r = Math.min(RADIUS, h, BAR / 2);
  const top = PLOT - h;
  return `M${x},${PLOT}V${top + r}Q${x},${top} ${x + r},${top}H${x + BAR - r}Q${x + BAR},${top} ${x + BAR},${top + r}V${PLOT}Z`;
}

/** The four series of every day as columns of bars, drawn as SVG; scrolls sideways when wide. */
export function DayChart({ daily }: { daily: DayRow[] }) {
  const top = Math.max(1, ...daily.flatMap((d) => SERIES.map((s) => d[s.key])));
  const labelled = labelledDays(daily.length);
  const width = daily.length * COLUMN + SLACK;
  // the newest day is the last: a chart wider than its place opens scrolled to it
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (el) el.scrollLeft = el.scrollWidth;
  }, [daily]);
  return (
    <div ref={box} className="scroll-slim overflow-x-auto pb-1" data-testid="day-chart">
      <svg width={width} height={PLOT + LABELS} viewBox={`0 0 ${width} ${PLOT + LABELS}`} role="img" aria-label="Day by day" className="block">
        {daily.map((d, i) => {
          const x0 = i * COLUMN + (COLUMN - GROUP) / 2;
          const label = dayLabel(d.day);
          return (
            <g key={d.day} data-day={d.day}>
              {SERIES.map((s, j) => {
                const value = d[s.key];
                const x = x0 + j * (BAR + GAP);
                const h = value === 0 ? STUB : Math.max(3, (value / top) * PLOT);
                return (
                  <path key={s.key} d={barPath(x, h)} className={value === 0 ? 'fill-border' : s.fill} data-series={s.key} data-value={value}>
                    <title>{`${label} · ${s.label}: ${formatNumber(value)}`}</title>
                  </path>
                );
              })}
              <text
                x={i * COLUMN + COLUMN / 2}
                y={PLOT + 17}
                textAnchor="middle"
                className={cn('fill-muted-foreground text-[10px]', isQuietDay(d) && 'opacity-40')}
                data-testid="chart-label"
              >
                {labelled[i] ? label : ''}
              </text>
            </g>
          );
        })}
      </svg>
    </div>
  );
}
