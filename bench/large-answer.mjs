// A large api_call answer in the real shell. A loopback server stands in for
// the account API and answers one 2.5 MB record (a replay's operations, keys in
// the order the shell writes them, so the page's own text of it is the same);
// the page calls it through the bridge and times, in its own clock, the call
// to the value in its hands and the longest its main thread went without
// running a task meanwhile. The baseline is the page's JSON.parse of the same
// text, in the same run. BENCH_QUICK=1 for fewer runs.
import http from 'node:http';
import { startDesktop } from '../tests/e2e/lib/desktop.mjs';
import { median, quick, ratio } from './lib.mjs';

const RUNS = quick ? 3 : 7;
const TARGET_BYTES = 2.5e6;

// Operations of a replay record until the text reaches the size.
function record() {
  const ops = [];
  let size = 0;
  for (let i = 0; size < TARGET_BYTES; i++) {
    const op = { at: 1765000000000 + i * 37, kind: i % 5 === 4 ? 'delete' : 'insert', pos: (i * 7) % 5000, text: i % 5 === 4 ? '' : 'word ' };
    ops.push(op);
    size += JSON.stringify(op).length + 1;
  }
  return { documentId: '30000000-0000-4000-8000-000000000003', operations: ops, total: ops.length };
}
const body = JSON.stringify(record());

const server = http.createServer((req, res) => {
  const large = req.url === '/bench/large';
  res.writeHead(large ? 200 : 401, { 'content-type': 'application/json' });
  res.end(large ? body : '{"error":"unauthorized"}');
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const origin = `http://127.0.0.1:${server.address().port}`;

const app = await startDesktop({ args: ['--automation', '--api-origin', origin] });
const results = [];
try {
  await app.waitForPage();
  for (let i = 0; i < RUNS + 1; i++) {
    const r = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       let longest = 0, last = performance.now(), running = true;
       const channel = new MessageChannel();
       channel.port1.onmessage = () => {
         const t = performance.now();
         longest = Math.max(longest, t - last);
         last = t;
         if (running) channel.port2.postMessage(null);
       };
       channel.port2.postMessage(null);
       const start = performance.now();
       window.__MIREL__.core.invoke('api_call', { method: 'GET', path: '/bench/large' }).then((value) => {
         const reached = performance.now() - start;
         running = false;
         const text = JSON.stringify(value);
         const parses = [];
         for (let k = 0; k < 5; k++) {
           const s = performance.now();
           JSON.parse(text);
           parses.push(performance.now() - s);
         }
         parses.sort((a, b) => a - b);
         done({ reached, longest: Math.max(longest, performance.now() - last), parse: parses[2], bytes: text.length });
       }, (e) => done({ err: String(e) }));`,
    );
    if (r.err) throw new Error(`api_call failed: ${r.err}`);
    if (r.bytes !== body.length) throw new Error(`the page's text of the answer differs: ${r.bytes} against ${body.length} bytes`);
    if (i > 0) results.push(r); // the first call warms the connection and the engine
  }
} finally {
  await app.close();
  server.close();
}

const reached = median(results.map((r) => r.reached));
const longest = median(results.map((r) => r.longest));
const parse = median(results.map((r) => r.parse));
const target = 10 * parse + 300;
const mb = (body.length / 1e6).toFixed(2);
console.log(`api_call answer of ${mb} MB in the shell, median of ${RUNS} runs (page clock)`);
console.log(`  call to value in the page: ${reached.toFixed(1)} ms (runs: ${results.map((r) => r.reached.toFixed(0)).join(', ')})`);
console.log(`  longest main-thread stall meanwhile: ${longest.toFixed(1)} ms (limit 250 ms)`);
console.log(`  the page's own JSON.parse of the same text: ${parse.toFixed(1)} ms`);
console.log(`large answer: ${reached.toFixed(1)} ms against JSON.parse ${parse.toFixed(1)} ms = ${ratio(reached, parse)} (target ≤ 10× + 300 ms = ${target.toFixed(0)} ms: ${reached <= target ? 'met' : 'missed'})`);
console.log(`large answer: longest stall ${longest.toFixed(1)} ms against JSON.parse ${parse.toFixed(1)} ms = ${ratio(longest, parse)} (limit 250 ms: ${longest <= 250 ? 'met' : 'missed'})`);
