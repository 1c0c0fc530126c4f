// Drives build/mirel-harness: one JSON line per command, answers by id,
// app events collected in order.
import { spawn } from 'node:child_process';
import path from 'node:path';
import fs from 'node:fs';
import os from 'node:os';
import readline from 'node:readline';

export const buildDir = process.env.MIREL_BUILD ?? path.resolve(import.meta.dirname, '../../build');

export class Harness {
  constructor(flags = [], env = {}) {
    // Each harness gets its own temporary and data folders, so log and cache
    // files of parallel tests never meet.
    this.tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-harness-'));
    this.env = { TMPDIR: this.tmp, XDG_DATA_HOME: path.join(this.tmp, 'data'), ...env };
    this.proc = spawn(path.join(buildDir, 'mirel-harness'), flags, {
      env: { ...process.env, ...this.env },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    this.nextId = 1;
    this.pending = new Map();
    this.events = [];
    this.eventWaiters = [];
    this.exited = new Promise((resolve) => this.proc.on('exit', resolve));
    readline.createInterface({ input: this.proc.stdout }).on('line', (line) => this.#onLine(line));
  }

  #onLine(line) {
    const msg = JSON.parse(line);
    if ('event' in msg) {
      this.events.push(msg);
      this.eventWaiters = this.eventWaiters.filter((w) => !w());
      return;
    }
    const p = this.pending.get(msg.id);
    if (!p) throw new Error(`unexpected answer ${line}`);
    this.pending.delete(msg.id);
    p(msg);
  }

  // Resolves with {ok} or {err}, exactly as the harness printed it.
  call(cmd, args = {}) {
    const id = this.nextId++;
    const answer = new Promise((resolve) => this.pending.set(id, resolve));
    this.proc.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    return answer;
  }

  // Resolves with the answer's value; rejects with the error text.
  async invoke(cmd, args = {}) {
    const a = await this.call(cmd, args);
    if ('err' in a) throw new Error(a.err);
    return a.ok;
  }

  // Waits until `predicate(events)` holds (checked on every new event).
  waitForEvents(predicate, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
      const check = () => {
        if (predicate(this.events)) {
          clearTimeout(timer);
          resolve(this.events);
          return true;
        }
        return false;
      };
      const timer = setTimeout(() => {
        this.eventWaiters = this.eventWaiters.filter((w) => w !== check);
        reject(new Error(`timed out waiting for events; have ${JSON.stringify(this.events)}`));
      }, timeoutMs);
      if (!check()) this.eventWaiters.push(check);
    });
  }

  logPath() {
    return path.join(this.tmp, 'mirel-app.log');
  }

  logLines() {
    try {
      return fs.readFileSync(this.logPath(), 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  }

  async close() {
    this.proc.stdin.end();
    const timer = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    fs.rmSync(this.tmp, { recursive: true, force: true });
  }
}
