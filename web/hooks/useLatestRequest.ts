import { useEffect, useState } from 'react';
import { createRequestGate, type RequestGate } from './latest';

// A request gate that lives as long as the component; unmounting makes every
// answer still in flight stale.
//   const begin = useLatestRequest();
//   const isLatest = begin(); const data = await apiRequest(...); if (isLatest()) setData(data);
export function useLatestRequest(): RequestGate['begin'] {
  const [gate] = useState(createRequestGate);
  useEffect(() => () => gate.invalidate(), [gate]);
  return gate.begin;
}
