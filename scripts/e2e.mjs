// Runs test files side by side, each in a process of its own, the largest
// first: `node --test` starts its files in name order, which left the longest
// (the desktop typing faults, about a minute) starting last and adding its
// whole time to the run.
//
//   node scripts/e2e.mjs --concurrency=7 --timeout=300000 file...   (the timeout is each file's, in ms)
import fs from 'node:fs';
import { run } from 'node:test';
import { spec, tap } from 'node:test/reporters';

const options = { concurrency: 1, timeout: Infinity };
const files = [];
for (const arg of process.argv.slice(2)) {
  const m = /^--(concurrency|timeout)=(\d+)$/.exec(arg);
  if (m) options[m[1]] = Number(m[2]);
  else if (arg.startsWith('--')) throw new Error(`unknown option ${arg}`);
  else files.push(arg);
}
files.sort((a, b) => fs.statSync(b).size - fs.statSync(a).size);

const stream = run({ files, concurrency: options.concurrency, timeout: options.timeout });
stream.on('test:fail', () => (process.exitCode = 1));
(process.stdout.isTTY ? stream.compose(new spec()) : stream.compose(tap)).pipe(process.stdout);
