import { useEffect, useState } from 'react';

// The present time, refreshed every 500 ms while `active`: drives the countdowns.
export function useNow(active: boolean, period = 500): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), period);
    return () => clearInterval(timer);
  }, [active, period]);
  return now;
}
