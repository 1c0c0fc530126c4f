// The synchronous commands and the dispatcher's rules, as the page meets
// them through the harness.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './harness.mjs';
import { logMessages } from './lib/loopback.mjs';

test('log_line writes the page line with its prefix, one event per line', async () => {
  const h = new Harness();
  try {
    const lines = ['', 'hello', 'two\nlines\r\n', '  kept  ', 'nul\u0000 esc\u001b[31m bell\u0007 del\u007f csi\u009b2J é'];
    for (const line of lines) assert.equal(await h.invoke('log_line', { line }), null);
    assert.deepEqual(logMessages(h), [
      '[web] ',
      '[web] hello',
      '[web] two\\nlines\\r\\n',
      '[web]   kept  ',
      '[web] nul\\u0000 esc\\u001b[31m bell\\u0007 del\\u007f csi\\u009b2J é',
    ]);
    // nothing raw of any control character reaches the file
    // eslint-disable-next-line no-control-regex -- looking for raw control characters is the point
    assert.doesNotMatch(h.logLines().join('\n'), /[\u0000-\u0009\u000b-\u001f\u007f-\u009f]/);
    assert.match(h.logLines()[1], /^\d+ \[web\] hello$/);
  } finally {
    await h.close();
  }
});

test('refresh-token commands go through the credential store', async () => {
  const h = new Harness();
  try {
    assert.equal(await h.invoke('load_refresh_token', { account: 'ann' }), null);
    assert.equal(await h.invoke('clear_refresh_token', { account: 'never' }), null);
    assert.equal(await h.invoke('store_refresh_token', { account: 'ann', token: 'rt-1' }), null);
    assert.equal(await h.invoke('load_refresh_token', { account: 'ann' }), 'rt-1');
    assert.equal(await h.invoke('load_refresh_token', { account: 'Ann' }), null);
    assert.equal(await h.invoke('clear_refresh_token', { account: 'ann' }), null);
    assert.equal(await h.invoke('load_refresh_token', { account: 'ann' }), null);
    assert.deepEqual(logMessages(h), [], 'nothing about tokens is logged');
  } finally {
    await h.close();
  }
});

test('unknown names, bad arguments and ignored extras', async () => {
  const h = new Harness();
  try {
    const cases = [
      ['API_CALL', {}, { err: 'command API_CALL not found' }],
      ['api_call ', {}, { err: 'command api_call  not found' }],
      ['sign_envelope', { session_id: 's', payload: 'p' }, { err: 'invalid args `sessionId` for command `sign_envelope`: missing required key' }],
      ['sign_envelope', { sessionId: 's' }, { err: 'invalid args `payload` for command `sign_envelope`: missing required key' }],
      ['doc_send', { text: 'x', generation: '1' }, { err: 'invalid args `generation` for command `doc_send`: expected a whole number from 0 to 18446744073709551615' }],
      ['doc_send', { text: 'x', generation: -1 }, { err: 'invalid args `generation` for command `doc_send`: expected a whole number from 0 to 18446744073709551615' }],
      ['doc_send', { text: 'x', generation: 2.5 }, { err: 'invalid args `generation` for command `doc_send`: expected a whole number from 0 to 18446744073709551615' }],
      ['clear_session', { extra: [1, 2] }, { ok: null }],
      ['set_base_url', { url: '' }, { err: 'invalid base URL: not an absolute http or https address' }],
    ];
    for (const [cmd, args, expected] of cases) {
      const got = await h.call(cmd, args);
      delete got.id;
      assert.deepEqual(got, expected, `${cmd} ${JSON.stringify(args)}`);
    }
  } finally {
    await h.close();
  }
});
