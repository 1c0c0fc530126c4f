// The fake's share links, Word exports and its long record of writing.
import { test, beforeEach, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Step } from '@tiptap/pm/transform';
import { useFakeApi } from './lib/fake-api.mjs';
import { documentSchema, emptyDocument, readDocument } from '../fake-api/schema.mjs';

const INTERVIEW = '30000000-0000-4000-8000-000000000003'; // Wade's, shared as share-lighthouse-0001
const LAUNCH = '30000000-0000-4000-8000-000000000001'; // Wren's
const SHARE = 'share-lighthouse-0001';

const api = useFakeApi();
const call = api.call;
const tokens = {};
// a reset forgets every session: sign everyone in again
beforeEach(async () => {
  for (const who of ['admin', 'editor', 'writer', 'writer2', 'outsider']) tokens[who] = await api.signIn(`${who}@demo.mirel.test`);
});

describe('share links', () => {
  test('managing roles and the assigned writer may share; other members and outsiders may not', async () => {
    for (const [who, doc, status] of [
      ['editor', INTERVIEW, 200],
      ['admin', LAUNCH, 200],
      ['writer2', INTERVIEW, 200], // the assignee
      ['writer', LAUNCH, 200], // the assignee
      ['writer', INTERVIEW, 403], // a writer of the workspace, not assigned
      ['outsider', INTERVIEW, 404],
    ]) {
      const r = await call('POST', `/documents/${doc}/share`, { token: tokens[who], body: { includeAnalysis: true, allowExport: true } });
      assert.equal(r.status, status, `${who} on ${doc}`);
    }
  });

  test('switches, a new address, withdrawing and sharing again', async () => {
    const t = tokens.editor;
    assert.deepEqual((await call('GET', `/documents/${INTERVIEW}/share`, { token: t })).body.share, { token: SHARE, includeAnalysis: true, allowExport: true });
    const changed = await call('POST', `/documents/${INTERVIEW}/share`, { token: t, body: { includeAnalysis: false, allowExport: true } });
    assert.deepEqual(changed.body.share, { token: SHARE, includeAnalysis: false, allowExport: true });
    assert.equal((await call('GET', `/public/shares/${SHARE}/integrity`)).status, 404);
    assert.equal((await call('POST', `/documents/${INTERVIEW}/share`, { token: t, body: { allowExport: 'yes' } })).status, 400);

    const reset = await call('POST', `/documents/${INTERVIEW}/share/reset`, { token: t });
    const fresh = reset.body.share.token;
    assert.notEqual(fresh, SHARE);
    assert.equal((await call('GET', `/public/shares/${SHARE}`)).status, 404);
    assert.equal((await call('GET', `/public/shares/${fresh}`)).body.title, 'Interview: the lighthouse keeper');

    assert.equal((await call('DELETE', `/documents/${INTERVIEW}/share`, { token: t })).status, 200);
    assert.equal((await call('GET', `/public/shares/${fresh}`)).status, 404);
    assert.equal((await call('GET', `/documents/${INTERVIEW}/share`, { token: t })).body.share, null);
    assert.equal((await call('POST', `/documents/${INTERVIEW}/share/reset`, { token: t })).status, 404);
    // sharing again reopens the same address
    assert.equal((await call('POST', `/documents/${INTERVIEW}/share`, { token: t, body: {} })).body.share.token, fresh);
    assert.equal((await call('GET', `/public/shares/${fresh}`)).status, 200);
  });
});

// Unzips with python's zipfile and parses every XML part, as a word processor would read it.
function checkWordFile(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-docx-'));
  const file = path.join(dir, 'x.docx');
  fs.writeFileSync(file, bytes);
  try {
    const script = `
import sys, zipfile, xml.dom.minidom, json
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
for n in names:
    if n.endswith('.xml') or n.endswith('.rels'):
        xml.dom.minidom.parseString(z.read(n))
doc = xml.dom.minidom.parseString(z.read('word/document.xml'))
text = ''.join(t.firstChild.data for t in doc.getElementsByTagName('w:t') if t.firstChild)
print(json.dumps({'names': names, 'text': text}))`;
    return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8', maxBuffer: 64 << 20 }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe('Word export', () => {
  test('answers a valid Word file of the document, the same bytes each time, also through the share', async () => {
    const r = await call('GET', `/documents/${LAUNCH}/export/docx`, { token: tokens.writer });
    assert.equal(r.status, 200);
    assert.equal(r.body.filename, 'Spring launch announcement.docx');
    assert.equal(r.body.mime, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
    const bytes = Buffer.from(r.body.data, 'base64');
    const { names, text } = checkWordFile(bytes);
    for (const part of ['[Content_Types].xml', '_rels/.rels', 'word/document.xml', 'word/styles.xml', 'word/_rels/document.xml.rels']) assert.ok(names.includes(part), part);
    const server = (await call('GET', `/__control/doc/${LAUNCH}`)).body.text;
    assert.ok(text.startsWith('Spring launch announcement'));
    assert.ok(text.includes(server.split('\n').filter(Boolean)[0]));
    assert.equal((await call('GET', `/documents/${LAUNCH}/export/docx`, { token: tokens.writer })).body.data, r.body.data);

    const pub = await call('GET', `/public/shares/${SHARE}/export/docx`);
    assert.equal(pub.status, 200);
    checkWordFile(Buffer.from(pub.body.data, 'base64'));
    await call('POST', `/documents/${INTERVIEW}/share`, { token: tokens.editor, body: { allowExport: false } });
    assert.equal((await call('GET', `/public/shares/${SHARE}/export/docx`)).status, 403);
  });
});

describe('the long record of writing', () => {
  test('over 10,000 operations by three authors, with corrections and moves, ending in the document', async () => {
    const { ops } = (await call('GET', `/docs/${INTERVIEW}/replay`, { token: tokens.editor })).body;
    assert.ok(ops.length >= 10_000, String(ops.length));
    assert.equal(new Set(ops.map((o) => o.authorId)).size, 3);
    const sources = new Set(ops.map((o) => o.meta.src));
    for (const src of ['keyboard', 'internal_move', 'dictation', 'undo', 'toolbar']) assert.ok(sources.has(src), src);
    assert.ok(ops.some((o) => o.meta.charDelta < 0));
    let node = readDocument(emptyDocument);
    for (const op of ops) for (const s of op.steps) node = Step.fromJSON(documentSchema, s).apply(node).doc;
    const served = (await call('GET', `/public/shares/${SHARE}`)).body.doc;
    assert.deepEqual(JSON.parse(JSON.stringify(node.toJSON())), served);

    const integrity = (await call('GET', `/public/shares/${SHARE}/integrity`)).body;
    assert.equal(integrity.authors.length, 3);
    assert.equal(typeof integrity.report.score, 'number');
    assert.ok(integrity.work.blockedPastes > 0);
    assert.ok(integrity.work.sessionBreakdown.length >= 3);
    assert.ok(integrity.work.timeline.length > 1 && integrity.work.timeline.length <= 48);
    // wire times named `at` are epoch milliseconds
    assert.ok(integrity.work.timeline.every((s) => Number.isInteger(s.at) && s.at > Date.UTC(2020, 0, 1)), JSON.stringify(integrity.work.timeline[0]));
  });
});
