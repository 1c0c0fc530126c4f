import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { Pause, Play, RotateCcw, SkipBack, SkipForward } from 'lucide-react';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { cn } from '@/ui/cn';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { Slider } from '@/ui/slider';
import { defaultSpeed, figureText, formatClock, replaySpeeds, sourceName, sourceVariant } from './format';
import { ReplayFrame } from './ReplayFrame';
import type { ReplayOp } from './replay';
import { elapsedAt, isBlank, nextStop, previousStop, replayStops, statesOf, stopsUpTo, totalTime } from './replay';

export interface ReplayPlayerProps {
  ops: ReplayOp[];
  names: Record<string, string>;
  only: string;
  docId?: string;
  shareToken?: string;
}

export function ReplayPlayer({ ops, names, only, docId, shareToken }: ReplayPlayerProps) {
  const states = statesOf(ops);
  const stops = useMemo(() => replayStops(ops, only), [ops, only]);
  const n = ops.length;
  const [p, setP] = useState(() => stops[0] ?? 0);
  const [playing, setPlaying] = useState(false);
  const [speed, setSpeed] = useState(defaultSpeed);
  const pRef = useRef(p);
  pRef.current = p;

  // a new writer starts again at that writer's first edit
  const shownOnly = useRef(only);
  useEffect(() => {
    if (shownOnly.current === only) return;
    shownOnly.current = only;
    setPlaying(false);
    setP(stops[0] ?? 0);
  }, [only, stops]);

  // more operations while shown: the finished text
  const shownCount = useRef(n);
  useEffect(() => {
    if (shownCount.current === n) return;
    shownCount.current = n;
    setP(n);
  }, [n]);

  // The position follows the time since playing began: a frame that comes late skips
  // the steps it missed rather than stretching the replay, and each frame draws once.
  useEffect(() => {
    if (!playing) return;
    const fromRank = stopsUpTo(stops, pRef.current);
    const started = performance.now();
    let frame = requestAnimationFrame(function tick(now) {
      const rank = Math.min(stops.length, fromRank + Math.floor(Math.max(0, now - started) / speed));
      const at = rank > 0 ? stops[rank - 1] : 0;
      if (at !== pRef.current) {
        pRef.current = at;
        setP(at);
      }
      if (rank >= stops.length) {
        setPlaying(false);
        return;
      }
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [playing, speed, stops]);

  if (n === 0) {
    return (
      <p className="rounded-lg border border-dashed p-6 text-center text-sm text-muted-foreground" data-testid="replay-empty">
        Nothing has been written yet, so there is nothing to replay.
      </p>
    );
  }

  const position = Math.min(p, n);
  const rank = stopsUpTo(stops, position);
  const lastStop = stops[stops.length - 1] ?? 0;
  const op = position > 0 ? ops[position - 1] : undefined;

  const togglePlay = () => {
    if (playing) {
      setPlaying(false);
      return;
    }
    if (position >= lastStop) setP(0);
    setPlaying(true);
  };
  const step = (to: number) => {
    setPlaying(false);
    setP(to);
  };

  const state = states.at(position);
  const authorName = only === 'all' ? undefined : names[only];

  return (
    <div className="space-y-3" data-testid="replay" data-position={position} data-playing={String(playing)}>
      <div className="flex flex-wrap items-center gap-2">
        <Button variant="outline" size="icon" title={playing ? 'Pause' : 'Play'} aria-label={playing ? 'Pause' : 'Play'} onClick={togglePlay}>
          {playing ? <Pause /> : <Play />}
        </Button>
        <Button
          variant="ghost"
          size="icon"
          title="Replay from the start"
          aria-label="Replay from the start"
          onClick={() => {
            setP(0);
            setPlaying(true);
          }}
        >
          <RotateCcw />
        </Button>
        <Button variant="ghost" size="icon" title="Step back" aria-label="Step back" onClick={() => step(previousStop(stops, position))}>
          <SkipBack />
        </Button>
        <Button variant="ghost" size="icon" title="Step forward" aria-label="Step forward" onClick={() => step(nextStop(stops, position))}>
          <SkipForward />
        </Button>
        <Slider
          className="mx-2 min-w-[8rem] flex-1"
          min={0}
          max={stops.length}
          step={1}
          value={[rank]}
          aria-label="Position in the replay"
          onValueChange={([v]) => step(v > 0 ? stops[Math.min(v, stops.length) - 1] : 0)}
        />
        <span className="shrink-0 text-xs tabular-nums text-muted-foreground" data-testid="replay-clock">
          {formatClock(elapsedAt(ops, position))} / {formatClock(totalTime(ops))}
        </span>
        <SpeedSelect speed={speed} onSpeed={setSpeed} />
      </div>

      <div className="flex flex-wrap items-center justify-between gap-2 text-xs text-muted-foreground" data-testid="replay-info">
        {op ? (
          <span className="flex flex-wrap items-center gap-2">
            <span className="font-medium text-foreground">{names[op.authorId] ?? 'Unknown'}</span>
            <Badge variant={sourceVariant(op.meta.src)}>{sourceName(op.meta.src)}</Badge>
            <span>
              {figureText(op.meta.keyCount)} keys, {figureText(op.meta.charDelta)} chars
            </span>
            <span data-testid="replay-step">
              {only === 'all' ? `step ${position.toLocaleString()} of ${n.toLocaleString()}` : `edit ${rank.toLocaleString()} of ${stops.length.toLocaleString()}`}
            </span>
          </span>
        ) : (
          <span data-testid="replay-step">Empty document - press play to watch it being written</span>
        )}
        {only !== 'all' ? (
          <span>Showing {authorName ?? 'one writer'}’s edits. The rest of the document still fills in around them.</span>
        ) : null}
      </div>

      {/* scrolls on its own, so that following the text while playing never moves the controls away */}
      <div className={cn('max-h-[70vh] min-h-[20rem] overflow-y-auto rounded-lg border bg-card p-5', playing && 'ring-1 ring-primary/30')} data-replay-box>
        {isBlank(state) ? (
          <p className="text-sm text-muted-foreground">(empty)</p>
        ) : (
          <ReplayFrame doc={state} docId={docId} shareToken={shareToken} follow={playing} />
        )}
      </div>
    </div>
  );
}

// Drawn again only when the speed changes, not at every step.
const SpeedSelect = memo(function SpeedSelect({ speed, onSpeed }: { speed: number; onSpeed: (ms: number) => void }) {
  return (
    <Select value={String(speed)} onValueChange={(v) => onSpeed(Number(v))}>
      <SelectTrigger className="h-8 w-20" aria-label="Speed">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {replaySpeeds.map((s) => (
          <SelectItem key={s.ms} value={String(s.ms)}>
            {s.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
});
