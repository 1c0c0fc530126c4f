// Start-up of the real program without a display: the log is started
// afresh with the start line, and the failure ends the process with 101.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const program = path.resolve(process.env.MIREL_BUILD ?? 'build', 'mirel');

function startWithoutDisplay(tmpdir, args = []) {
  const env = { ...process.env, TMPDIR: tmpdir, XDG_DATA_HOME: path.join(tmpdir, 'data') };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return spawnSync(program, args, { env, encoding: 'utf8', timeout: 30000 });
}

test('a start without a display fails with 101 and leaves a log of one start line', () => {
  const tmpdir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-startup-'));
  try {
    const log = path.join(tmpdir, 'mirel-app.log');
    fs.writeFileSync(log, '1 a line of the previous run\n', { mode: 0o644 });
    fs.chmodSync(log, 0o444);
    const result = startWithoutDisplay(tmpdir);
    assert.equal(result.status, 101, result.stderr);
    assert.equal(result.stderr, 'failed to start Mirel: cannot open the display\n');
    const built = Math.floor(fs.statSync(program).mtimeMs / 1000);
    const text = fs.readFileSync(log, 'utf8');
    assert.match(text, new RegExp(`^\\d+ --- mirel started \\(v0\\.1\\.0, built ${built}, debug=false\\) ---\\n$`));
    const ms = Number(text.split(' ')[0]);
    assert.ok(Math.abs(ms - Date.now()) < 60000, `time ${ms}`);
    assert.equal(fs.statSync(log).mode & 0o777, 0o600);
  } finally {
    fs.rmSync(tmpdir, { recursive: true, force: true });
  }
});

test('a log path that is a symbolic link is replaced, not followed', () => {
  const tmpdir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-startup-'));
  try {
    const target = path.join(tmpdir, 'elsewhere');
    fs.writeFileSync(target, 'keep\n');
    fs.symlinkSync(target, path.join(tmpdir, 'mirel-app.log'));
    const result = startWithoutDisplay(tmpdir);
    assert.equal(result.status, 101, result.stderr);
    assert.equal(fs.readFileSync(target, 'utf8'), 'keep\n');
    assert.equal(fs.lstatSync(path.join(tmpdir, 'mirel-app.log')).isSymbolicLink(), false);
  } finally {
    fs.rmSync(tmpdir, { recursive: true, force: true });
  }
});

test('an --api-origin that is not an account API origin stops the start before the window', () => {
  const tmpdir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-startup-'));
  try {
    for (const [args, error] of [
      [['--api-origin'], '--api-origin needs an origin'],
      [['--api-origin', 'http://127.0.0.1:9/api'], '--api-origin: invalid base URL: give the origin alone'],
      [['--api-origin', 'http://mirel.test'], '--api-origin: invalid base URL: plain http is allowed only for'],
    ]) {
      const result = startWithoutDisplay(tmpdir, args);
      assert.equal(result.status, 101, args.join(' '));
      assert.ok(result.stderr.startsWith(`failed to start Mirel: ${error}`), result.stderr);
    }
  } finally {
    fs.rmSync(tmpdir, { recursive: true, force: true });
  }
});
