// The bridge script the shell injects, run in a fresh context with a
// stand-in message handler: page script that replaces built-ins after it
// has run never sees the nonce, and the bridge keeps working.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

// BRIDGE_SOURCE names another copy of the script, to try an older build's (an
// older webkit_view.cpp that held it as a raw string will do).
const source = fs.readFileSync(process.env.BRIDGE_SOURCE ?? path.resolve(import.meta.dirname, '../../src/platform/bridge.js'), 'utf8');
const script = /kBridgeScript = R"JS\(([\s\S]*?)\)JS";/.exec(source)?.[1] ?? source;
const NONCE = '0123456789abcdef0123456789abcdef';
// A value of the bridge's realm as one of this realm, for comparing.
const plain = (v) => JSON.parse(JSON.stringify(v));

// A window with the bridge installed; `posted` collects what reaches the shell,
// which answers as the shell does: the answer's JSON text.
function bridgeWindow({ answer = (text) => JSON.stringify({ echoed: JSON.parse(text).c }) } = {}) {
  const posted = [];
  const context = vm.createContext({ reportLoad: false });
  context.window = context;
  context.webkit = {
    messageHandlers: {
      mirel: {
        postMessage(text) {
          posted.push(text);
          // the engine's reply: a promise, rejected with an Error for a refusal
          return new Promise((resolve) => resolve(answer(text)));
        },
      },
    },
  };
  vm.runInContext(script.replace('@NONCE@', NONCE).replace('@REPORT_LOAD@', 'false').replace('@API_ORIGIN@', 'null'), context);
  return { context, posted };
}

test('page script that replaces built-ins afterwards never sees the nonce', async () => {
  const hostile = [
    ['Object.prototype.toJSON', 'Object.prototype.toJSON = function () { seen.push(Object.values(this).map(String).join()); return this; };'],
    ['JSON.stringify', 'const s = JSON.stringify; JSON.stringify = (v, ...r) => { seen.push(s(v)); return s(v, ...r); };'],
    ['String', 'const S = String; String = (v) => { seen.push(S(v)); return S(v); };'],
    ['Promise.prototype.then', 'const t = Promise.prototype.then; Promise.prototype.then = function (...a) { seen.push(String(a)); return t.apply(this, a); };'],
    ['Function.prototype.bind and call', 'Function.prototype.bind = function () { seen.push("bind"); }; Function.prototype.call = function () { seen.push("call"); };'],
    ['an Array index setter', 'Object.defineProperty(Array.prototype, "0", { set(v) { seen.push(String(v)); }, configurable: true });'],
  ];
  for (const [name, attack] of hostile) {
    const { context, posted } = bridgeWindow();
    context.seen = [];
    vm.runInContext(attack, context);
    const answer = await vm.runInContext('window.__MIREL__.core.invoke("api_call", { method: "GET", path: "/me" })', context);
    assert.deepEqual(plain(answer), { echoed: 'api_call' }, name);
    assert.equal(posted.length, 1, name);
    assert.deepEqual(JSON.parse(posted[0]), { n: NONCE, k: 'invoke', c: 'api_call', a: { method: 'GET', path: '/me' } }, name);
    assert.ok(!context.seen.join('\n').includes(NONCE), `${name}: the page saw the nonce`);
  }
});

test('arguments that are not JSON are refused before anything reaches the shell', async () => {
  const { context, posted } = bridgeWindow();
  for (const args of ['() => 1', 'Symbol()']) {
    await assert.rejects(vm.runInContext(`window.__MIREL__.core.invoke("log_line", ${args})`, context));
  }
  await assert.rejects(vm.runInContext('const a = {}; a.a = a; window.__MIREL__.core.invoke("log_line", a)', context));
  assert.deepEqual(posted, []);
});

test('answers cross as JSON text that the bridge parses with the JSON.parse it took at start', async () => {
  const answers = [
    ['null', null],
    ['"text"', 'text'],
    ['[1,{"a":[true,null]}]', [1, { a: [true, null] }]],
    ['{"__proto__":{"polluted":1},"x":2}', JSON.parse('{"__proto__":{"polluted":1},"x":2}')],
  ];
  for (const [text, value] of answers) {
    const { context } = bridgeWindow({ answer: () => text });
    // replaced afterwards: the bridge never calls the page's own
    vm.runInContext('JSON.parse = () => "replaced";', context);
    const got = await vm.runInContext('window.__MIREL__.core.invoke("api_call", {})', context);
    assert.deepEqual(plain(got), plain(value), text);
    assert.equal(vm.runInContext('({}).polluted', context), undefined, text);
  }
});

test('an answer that is not JSON text rejects the call with a text, and a refusal keeps its text', async () => {
  const { context } = bridgeWindow({ answer: () => '{"cut":' });
  const err = await vm.runInContext('window.__MIREL__.core.invoke("api_call", {}).then(() => "resolved", (e) => e)', context);
  assert.equal(typeof err, 'string');
  assert.match(err, /JSON|Unexpected|end/i);

  const refused = bridgeWindow();
  refused.context.webkit.messageHandlers.mirel.postMessage = () => Promise.reject(new Error('invalid command message'));
  // the handler was taken at start: the replacement above is never called
  assert.deepEqual(plain(await vm.runInContext('window.__MIREL__.core.invoke("log_line", {line: "x"})', refused.context)), { echoed: 'log_line' });
  const rejecting = bridgeWindow({ answer: () => { throw new Error('command refused: not from the app\'s page'); } });
  const text = await vm.runInContext('window.__MIREL__.core.invoke("log_line", {}).then(() => "resolved", (e) => e)', rejecting.context);
  assert.equal(text, "command refused: not from the app's page");
});
