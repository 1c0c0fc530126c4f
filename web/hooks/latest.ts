// Out-of-order answers never overwrite newer ones: each request takes a ticket,
// and only the holder of the latest ticket may apply its answer.
export interface RequestGate {
  // Starts a request; the returned check is true while no later request began.
  begin(): () => boolean;
  // Makes every ticket handed out so far stale (unmount, reset).
  invalidate(): void;
}

export function createRequestGate(): RequestGate {
  let current = 0;
  return {
    begin() {
      const ticket = ++current;
      return () => ticket === current;
    },
    invalidate() {
      current++;
    },
  };
}
