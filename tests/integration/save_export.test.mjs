// save_export through the harness: the dialog's stand-in chooses a path or
// cancels; what is written, answered and logged.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Harness } from './harness.mjs';
import { logMessages } from './lib/loopback.mjs';

const open = [];
afterEach(async () => {
  for (const { h, dir } of open.splice(0)) {
    await h.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A harness whose dialog answers `choice(dir)`, or cancels for null.
function setup(choice) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-export-'));
  const chosen = choice === null ? 'cancel' : choice(dir);
  const h = new Harness(['--save-dialog', chosen]);
  open.push({ h, dir });
  return { h, dir, chosen };
}
const b64 = (s) => Buffer.from(s).toString('base64');

test('the decoded file is written where the dialog chose, logged and answered', async () => {
  const { h, dir, chosen } = setup((d) => path.join(d, 'Quarterly report.docx'));
  const content = Buffer.from([0x50, 0x4b, 0x03, 0x04, 0, 255, 10, 13]);
  const answer = await h.invoke('save_export', { filename: 'Quarterly report.docx', data: content.toString('base64') });
  assert.equal(answer, chosen);
  assert.deepEqual(fs.readFileSync(chosen), content);
  assert.deepEqual(fs.readdirSync(dir), ['Quarterly report.docx']);
  assert.deepEqual(logMessages(h).filter((m) => m.startsWith('[export]')), [`[export] wrote 8 bytes to ${chosen}`]);
});

test('an existing file is replaced whole', async () => {
  const { h, chosen } = setup((d) => path.join(d, 'old.docx'));
  fs.writeFileSync(chosen, 'an older and much longer content');
  assert.equal(await h.invoke('save_export', { filename: 'x.docx', data: b64('new') }), chosen);
  assert.equal(fs.readFileSync(chosen, 'utf8'), 'new');
});

test('cancelling answers null, writes nothing and logs nothing', async () => {
  const { h } = setup(null);
  assert.equal(await h.invoke('save_export', { filename: 'Report.docx', data: b64('hello') }), null);
  assert.deepEqual(logMessages(h).filter((m) => m.startsWith('[export]')), []);
});

test('content that is not strict Base64 is refused before the dialog', async () => {
  const { h, dir } = setup((d) => path.join(d, 'out.docx'));
  const cases = [
    ['aGVs\nbG8=', 'Invalid symbol 10, offset 4.'],
    ['aGVsbG8=\n', 'Invalid symbol 10, offset 8.'],
    ['aGVsbG8', 'Invalid padding'],
    ['aGVsb', 'Invalid input length: 5'],
    ['QR==', 'Invalid last symbol 82, offset 1.'],
    ['aG-s', 'Invalid symbol 45, offset 2.'],
  ];
  for (const [data, description] of cases) {
    assert.equal((await h.call('save_export', { filename: 'a.docx', data })).err, `could not decode the export: ${description}`);
  }
  assert.deepEqual(fs.readdirSync(dir), []);
});

test('missing or mistyped arguments are refused and nothing happens', async () => {
  const { h, dir } = setup((d) => path.join(d, 'out.docx'));
  for (const args of [{}, { filename: 'a.docx' }, { data: b64('x') }, { filename: 1, data: b64('x') }, { filename: 'a', data: null }]) {
    assert.ok((await h.call('save_export', args)).err, JSON.stringify(args));
  }
  assert.deepEqual(fs.readdirSync(dir), []);
  assert.deepEqual(logMessages(h).filter((m) => m.startsWith('[export]')), []);
});

test('a place that cannot be written answers the system text and leaves what was there', async () => {
  const missing = setup((d) => path.join(d, 'no', 'such', 'folder', 'a.docx'));
  assert.equal((await missing.h.call('save_export', { filename: 'a.docx', data: b64('x') })).err,
    'could not write the file: No such file or directory (os error 2)');

  // a folder where the file should go stays as it was, with nothing added beside it
  const folder = setup((d) => path.join(d, 'taken'));
  fs.mkdirSync(folder.chosen);
  fs.writeFileSync(path.join(folder.chosen, 'inside'), 'kept');
  assert.equal((await folder.h.call('save_export', { filename: 'a.docx', data: b64('x') })).err,
    'could not write the file: Is a directory (os error 21)');
  assert.deepEqual(fs.readdirSync(folder.dir), ['taken']);
  assert.equal(fs.readFileSync(path.join(folder.chosen, 'inside'), 'utf8'), 'kept');
  for (const { h } of [missing, folder]) {
    assert.deepEqual(logMessages(h).filter((m) => m.startsWith('[export]')), []);
  }
});
