// Crafted stored documents in the real shell's web view: what the page cannot
// hold is refused with its own message, never a blank window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { signInThroughShell } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
let api;
let app;
useDesktop((d) => ({ api, app } = d));

const para = (t) => ({ type: 'paragraph', content: [{ type: 'text', text: t }] });

function deepList(levels) {
  const root = { type: 'bulletList', content: [] };
  let list = root;
  for (let i = 1; i < levels; i += 2) {
    const next = { type: 'bulletList', content: [] };
    list.content.push({ type: 'listItem', content: [para('deep'), next] });
    list = next;
  }
  list.content.push({ type: 'listItem', content: [para('deep')] });
  return root;
}

test('a deeply nested document and an unbounded table are refused with the page message', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  const cases = [
    ['nesting', deepList(1000), /nested more than \d+ levels deep/],
    ['table', { type: 'table', content: [{ type: 'tableRow', content: [{ type: 'tableCell', attrs: { colspan: 1000000, colwidth: ['1px; position:fixed; inset:0'] }, content: [para('Attacker text')] }] }] }, /table cell/],
  ];
  for (const [name, block, reason] of cases) {
    await api.control(`doc/${DOC}`, { doc: { type: 'doc', content: [block] } });
    await app.execute("[...document.querySelectorAll('[data-editor-page] button')].find((b) => b.textContent.trim() === 'Documents')?.click(); return true;");
    await app.waitForScript(`return !!document.querySelector('tr[data-doc-id="${DOC}"] [data-testid="doc-title"]')`, { timeout: 30000, message: 'the document list' });
    await app.click(await app.find(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`));
    await app.waitForScript("return /does not fit this editor/.test(document.querySelector('[data-editor-page] [role=\"alert\"]')?.textContent ?? '')", { timeout: 30000, message: `the refusal of ${name}` });
    const alert = await app.execute("return document.querySelector('[data-editor-page] [role=\"alert\"]').textContent");
    assert.match(alert, reason, name);
    assert.equal(await app.execute("return !!document.querySelector('.ProseMirror ul, .ProseMirror table')"), false, name);
    await app.shot(`desktop-hostile-${name}`);
  }
});

// What any script of the page, or of a blank frame it makes, can post to the
// bridge's handler, beside the bridge script's own messages.
const MALFORMED = [
  '{"n":1}',
  '{"n":null,"k":"invoke","c":"log_line","a":{"line":"x"}}',
  '{"n":["x"],"k":"invoke","c":"log_line"}',
  '{"n":true}',
  '{"n":{},"k":[],"c":false}',
  '{"k":null,"c":null}',
  '[]',
  '[{"n":1}]',
  'true',
  'null',
  '"text"',
  'not json',
  '',
  '['.repeat(100000),
];

test('malformed bridge messages from the page and from a blank frame are refused, and the shell still answers', async () => {
  const pid = app.programPid();
  assert.ok(pid, 'the program runs');
  const answers = await app.executeAsync(
    `const [texts, done] = arguments;
     const frame = document.createElement('iframe');
     frame.src = 'about:blank';
     document.body.append(frame);
     const senders = [window, frame.contentWindow].map((w) => w.webkit.messageHandlers.mirel);
     const values = [...texts, 42, { n: 1 }, [1], null, true];
     const posts = [];
     for (const handler of senders)
       for (const value of values)
         posts.push(Promise.resolve().then(() => handler.postMessage(value)).then((ok) => ({ ok: String(ok) }), (e) => ({ err: String(e && e.message) })));
     Promise.all(posts).then((all) => { frame.remove(); done(all); });`,
    MALFORMED,
  );
  assert.equal(answers.length, 2 * (MALFORMED.length + 5));
  for (const [i, a] of answers.entries()) {
    assert.equal(a.ok, undefined, `message ${i} was taken: ${JSON.stringify(a)}`);
    assert.match(a.err, /^(command refused: not from the app's page|invalid command message)$/, `message ${i}`);
  }
  // The same program, still answering through the bridge.
  assert.equal(app.programPid(), pid);
  assert.deepEqual(await app.invoke('log_line', { line: 'still here' }), { ok: null });
  assert.match(app.readLog(), /\[web\] still here/);
});

test('the app stays at mirel://app exactly: another spelling of its address is not the app', async () => {
  for (const address of ['mirel://APP/index.html', 'mirel://App/index.html', 'mirel://app.evil/index.html', 'mirel://user@app/index.html']) {
    await app.execute('location.href = arguments[0]; return true;', address);
    // the navigation is refused: the app stays where it is, and answers
    await new Promise((r) => setTimeout(r, 500));
    await app.waitForPage();
    assert.equal(await app.execute('return location.href'), 'mirel://app/index.html', address);
  }
  assert.deepEqual(await app.invoke('log_line', { line: 'still the app' }), { ok: null });
});
