// Building the replay's document states from the fake's record of writing
// (over 10,000 operations), in Node: time per build and the heap it holds.
import { startFakeApi } from '../tests/fake-api/server.mjs';
import { replayStates } from '@/screens/review/replay';
import type { ReplayOp } from '@/screens/review/replay';

const INTERVIEW = '30000000-0000-4000-8000-000000000003';

async function fetchOps(): Promise<ReplayOp[]> {
  const api = await startFakeApi({ port: 0 });
  try {
    const login = await fetch(`${api.url}/auth/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'editor@demo.mirel.test', password: 'demo-password-1' }),
    }).then((r) => r.json());
    const answer = await fetch(`${api.url}/docs/${INTERVIEW}/replay`, { headers: { authorization: `Bearer ${login.accessToken}` } }).then((r) => r.json());
    return answer.ops;
  } finally {
    await api.close();
  }
}

const gc = (globalThis as { gc?: () => void }).gc;
const heap = () => {
  gc?.();
  return process.memoryUsage().heapUsed;
};

const ops = await fetchOps();
const steps = ops.reduce((n, o) => n + o.steps.length, 0);
const times: number[] = [];
let kept: unknown;
const before = heap();
for (let i = 0; i < 7; i++) {
  // eslint-disable-next-line no-useless-assignment -- lets the last run's states go before the next is built
  kept = undefined;
  const t0 = performance.now();
  kept = replayStates(ops);
  times.push(performance.now() - t0);
}
const held = heap() - before;
times.sort((a, b) => a - b);
const states = (kept as unknown[]).length;
console.log(`replay states: ${ops.length} operations, ${steps} steps, ${states} states`);
console.log(`  build: median ${times[3].toFixed(1)} ms, best ${times[0].toFixed(1)} ms, worst ${times[6].toFixed(1)} ms (7 runs)`);
console.log(`  heap held by the states: ${(held / 1048576).toFixed(1)} MiB${gc ? '' : ' (no --expose-gc: rough)'}`);
