// font_catalogue and font_css through the harness against a loopback font
// service: answers, cache files, freshness, fallbacks, inlining, limits,
// time-outs, redirects, proxies and TLS.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeTestPki } from './lib/loopback.mjs';
import { startFontServer, cssPath, faceRule, USER_AGENT } from './lib/fake-fonts.mjs';
import { catalogueText, fontsDir, useFontService } from './lib/font-commands.mjs';

const WEEK = 604800;

let server;
const harness = useFontService((s) => (server = s));
const catalogueFile = (h) => path.join(fontsDir(h), 'catalogue.json');
const nowSecs = () => Math.floor(Date.now() / 1000);

function seedCatalogue(h, fetchedAt, families) {
  fs.mkdirSync(fontsDir(h), { recursive: true });
  fs.writeFileSync(catalogueFile(h), catalogueText(fetchedAt, families));
}
function serveCatalogue(list, { guard = ")]}'\n", status = 200 } = {}) {
  server.routes.set('/metadata/fonts', { status, body: guard + JSON.stringify({ familyMetadataList: list }) });
}
const catalogueRequests = () => server.requests.filter((r) => r.url === '/metadata/fonts').length;

test('the catalogue keeps odd entries as the document gives them and stores them byte for byte', async () => {
  const odd = 'Odd "quoted" \\ back\tTab\u001f/é\u007f';
  serveCatalogue([
    { family: 'Inter', category: 'Sans Serif', fonts: { 400: {} } },
    { family: 'Lora' },
    { family: 42, category: 'Serif' },
    'Bare',
    ['Array'],
    { family: odd, category: null },
    { family: 'Empty', category: '' },
    { family: 'Numbered', category: 7 },
    { family: 'Inter', category: 'Sans Serif' },
  ]);
  const want = [
    { family: 'Inter', category: 'Sans Serif' },
    { family: 'Lora', category: 'sans-serif' },
    { family: odd, category: 'sans-serif' },
    { family: 'Empty', category: '' },
    { family: 'Numbered', category: 'sans-serif' },
    { family: 'Inter', category: 'Sans Serif' },
  ];
  const h = harness();
  const before = nowSecs();
  assert.deepEqual(await h.invoke('font_catalogue'), want);
  const after = nowSecs();

  const text = fs.readFileSync(catalogueFile(h), 'utf8');
  const at = Number(/^\{"fetched_at":(\d+),/.exec(text)?.[1]);
  assert.ok(at >= before && at <= after, `fetched_at ${at} outside [${before}, ${after}]`);
  assert.equal(text, catalogueText(at, want));
  assert.ok(text.includes('\\"quoted\\" \\\\ back\\tTab\\u001f/é\u007f'));

  const [req] = server.requests;
  assert.equal(req.headers['user-agent'], USER_AGENT);
  assert.equal(req.headers.accept, '*/*');
  assert.equal(req.headers['accept-encoding'], undefined);
});

test('a body without the guard, or behind two guards, parses as well', async () => {
  for (const guard of ['', ")]}')]}'", ")]}'\r\n\u00a0 "]) {
    serveCatalogue([{ family: 'A', category: 'Serif' }], { guard });
    const h = harness();
    assert.deepEqual(await h.invoke('font_catalogue'), [{ family: 'A', category: 'Serif' }], JSON.stringify(guard));
  }
});

test('a cache file younger than seven days is answered without a request; an older one is refreshed', async () => {
  serveCatalogue([{ family: 'Fresh', category: 'Serif' }]);
  const cached = [{ family: 'Cached', category: 'Display' }];
  const h = harness();
  // a margin of seconds keeps the fresh cases clear of the boundary (tested exactly in the unit tests)
  for (const fetchedAt of [nowSecs() - WEEK + 30, nowSecs() + 3600]) {
    seedCatalogue(h, fetchedAt, cached);
    assert.deepEqual(await h.invoke('font_catalogue'), cached);
    assert.equal(catalogueRequests(), 0);
    assert.equal(fs.readFileSync(catalogueFile(h), 'utf8'), catalogueText(fetchedAt, cached));
  }
  seedCatalogue(h, nowSecs() - WEEK, cached);
  assert.deepEqual(await h.invoke('font_catalogue'), [{ family: 'Fresh', category: 'Serif' }]);
  assert.equal(catalogueRequests(), 1);
  const text = fs.readFileSync(catalogueFile(h), 'utf8');
  assert.match(text, /^\{"fetched_at":\d+,"families":\[\{"family":"Fresh","category":"Serif"\}\]\}$/);
  assert.ok(Number(/\d+/.exec(text)[0]) >= nowSecs() - 5);
});

test('an empty catalogue is stored and then answered from the file, also by the next run', async () => {
  serveCatalogue([]);
  const h = harness();
  assert.deepEqual(await h.invoke('font_catalogue'), []);
  assert.match(fs.readFileSync(catalogueFile(h), 'utf8'), /^\{"fetched_at":\d+,"families":\[\]\}$/);
  assert.deepEqual(await h.invoke('font_catalogue'), []);
  const next = harness(['--font-origin', server.origin], { XDG_DATA_HOME: h.env.XDG_DATA_HOME });
  assert.deepEqual(await next.invoke('font_catalogue'), []);
  assert.equal(catalogueRequests(), 1);
});

test('a failed fetch falls back to the cache file of any age, or fails with its own text', async () => {
  const stale = [{ family: 'Stale', category: 'Serif' }];
  server.routes.set('/metadata/fonts', { status: 500, body: '<html><body>oops</body></html>' });
  const h = harness();
  const none = await h.call('font_catalogue');
  assert.match(none.err, /^\[json\.exception\.parse_error\.\d+\] parse error/);
  assert.equal(fs.existsSync(catalogueFile(h)), false);

  seedCatalogue(h, 1, stale);
  assert.deepEqual(await h.invoke('font_catalogue'), stale);
  assert.equal(fs.readFileSync(catalogueFile(h), 'utf8'), catalogueText(1, stale));

  // a broken cache file does not help
  fs.writeFileSync(catalogueFile(h), catalogueText(1, stale).slice(0, 30));
  assert.match((await h.call('font_catalogue')).err, /parse error/);

  const shapes = [
    ['[]', 'unexpected catalogue shape'],
    ['{"familyMetadataList":{}}', 'unexpected catalogue shape'],
    ['{"familyMetadataList":null}', 'unexpected catalogue shape'],
    ['{"other":[]}', 'unexpected catalogue shape'],
    [" )]}'{\"familyMetadataList\":[]}", /parse error/],
    ["\ufeff)]}'{\"familyMetadataList\":[]}", /parse error/],
    ['{"familyMetadataList":[]} x', /parse error/],
    ['é', /parse error/],
  ];
  fs.rmSync(catalogueFile(h));
  for (const [body, error] of shapes) {
    server.routes.set('/metadata/fonts', { body });
    const a = await h.call('font_catalogue');
    if (typeof error === 'string') assert.equal(a.err, error, body);
    else assert.match(a.err, error, body);
  }
});

test('a service that cannot be reached leaves the stale cache in charge', async () => {
  const down = await startFontServer();
  const origin = down.origin;
  await down.close();
  const h = harness(['--font-origin', origin]);
  const a = await h.call('font_catalogue');
  assert.match(a.err, /127\.0\.0\.1/);
  seedCatalogue(h, 5, [{ family: 'Kept', category: 'Serif' }]);
  assert.deepEqual(await h.invoke('font_catalogue'), [{ family: 'Kept', category: 'Serif' }]);
});

// A stylesheet with a face under the font-file host in every quoting, next to
// references that must stay.
// The family's faces among what a stylesheet must not pass on: rules for the
// page, faces without a family or usable sources, references in comments.
function sheetFor(family, origin) {
  return (
    faceRule(family, 'normal', 400, `${origin}/s/a.woff2`) +
    `@font-face { font-family: '${family}'; font-style: italic; font-weight: 700; src: url('${origin}/s/b.woff') format('woff'), url("${origin}/s/c.ttf"); }\n` +
    `@font-face { src: url(local.ttf), url('https://elsewhere.example/x.woff2'), url(data:image/png;base64,AA==); }\n` +
    `/* url(${origin}/s/d.woff2?v=1) */ .x { background: url( '${origin}/s/a.woff2' ) }\n`
  );
}
const FILES = {
  '/s/a.woff2': Buffer.from([0, 1, 2, 250, 251, 252]),
  '/s/b.woff': Buffer.from('wOFF'),
  '/s/c.ttf': Buffer.alloc(0),
  '/s/d.woff2?v=1': Buffer.from('d'),
};
function serveFamily(family) {
  server.routes.set(cssPath(family), { body: sheetFor(family, server.origin), headers: { 'content-type': 'text/css' } });
  for (const [p, body] of Object.entries(FILES)) server.routes.set(p, { body, headers: { 'content-type': 'font/woff2' } });
}
function inlinedFor(family) {
  const d = (type, p) => `url(data:${type};base64,${FILES[p].toString('base64')})`;
  return (
    faceRule(family, 'normal', 400, 'X').replace('url(X)', d('font/woff2', '/s/a.woff2')) +
    `@font-face {\n  font-family: '${family}';\n  font-style: italic;\n  font-weight: 700;\n` +
    `  src: ${d('font/woff', '/s/b.woff')} format('woff'), ${d('font/ttf', '/s/c.ttf')};\n}\n`
  );
}

test('font_css keeps the family\'s faces alone and inlines each of their font files, one after another', async () => {
  serveFamily('Test Sans');
  const h = harness();
  const css = await h.invoke('font_css', { family: 'Test Sans' });
  assert.equal(css, inlinedFor('Test Sans'));
  assert.deepEqual(server.requests.map((r) => r.url), [cssPath('Test Sans'), '/s/a.woff2', '/s/b.woff', '/s/c.ttf']);
  for (const r of server.requests) {
    assert.equal(r.headers['user-agent'], USER_AGENT);
    assert.equal(r.headers.accept, '*/*');
  }
  assert.equal(fs.readFileSync(path.join(fontsDir(h), 'test-sans.css'), 'utf8'), css);
});

test('answers come from memory within a run and from the cache file across runs', async () => {
  serveFamily('Cache Me_9');
  const h = harness();
  const css = await h.invoke('font_css', { family: 'Cache Me_9' });
  const file = path.join(fontsDir(h), 'cache-me-9.css');
  assert.equal(fs.readFileSync(file, 'utf8'), css);
  const fetched = server.requests.length;

  // another run, another spelling: the shared cache file answers, no request
  const next = harness(['--font-origin', server.origin], { XDG_DATA_HOME: h.env.XDG_DATA_HOME });
  assert.equal(await next.invoke('font_css', { family: 'cache me-9' }), css);
  assert.equal(await next.invoke('font_css', { family: 'Cache Me_9' }), css);

  // with the file gone, both runs still answer from memory
  fs.rmSync(file);
  assert.equal(await h.invoke('font_css', { family: 'Cache Me_9' }), css);
  assert.equal(await next.invoke('font_css', { family: 'cache me-9' }), css);
  assert.equal(server.requests.length, fetched);
  assert.equal(fs.existsSync(file), false);

  // a spelling this run has not seen misses memory and fetches again
  serveFamily('CACHE ME 9');
  assert.equal(await h.invoke('font_css', { family: 'CACHE ME 9' }), inlinedFor('CACHE ME 9'));
  assert.equal(server.requests.length, fetched * 2);
  assert.equal(fs.readFileSync(file, 'utf8'), inlinedFor('CACHE ME 9'));
});

test('a cache file that is not UTF-8, or holds no face, is fetched again and replaced', async () => {
  serveFamily('Lora');
  const h = harness();
  fs.mkdirSync(fontsDir(h), { recursive: true });
  const file = path.join(fontsDir(h), 'lora.css');
  fs.writeFileSync(file, Buffer.from([0x40, 0xff, 0xfe]));
  assert.equal(await h.invoke('font_css', { family: 'Lora' }), inlinedFor('Lora'));
  assert.equal(fs.readFileSync(file, 'utf8'), inlinedFor('Lora'));
  assert.deepEqual(fs.readdirSync(fontsDir(h)), ['lora.css']);

  for (const text of ['', 'body::after { content: "x"; position: fixed }']) {
    fs.writeFileSync(file, text);
    const again = harness(['--font-origin', server.origin], { XDG_DATA_HOME: h.env.XDG_DATA_HOME });
    const before = server.requests.length;
    assert.equal(await again.invoke('font_css', { family: 'Lora' }), inlinedFor('Lora'), JSON.stringify(text));
    assert.ok(server.requests.length > before, `${JSON.stringify(text)} was answered`);
    assert.equal(fs.readFileSync(file, 'utf8'), inlinedFor('Lora'));
  }
});

test('bad family names are refused before anything is touched', async () => {
  const h = harness();
  for (const family of ['', 'A+B', "O'Neil", 'a.b', 'Café', 'x'.repeat(101)]) {
    assert.equal((await h.call('font_css', { family })).err, 'bad family', family);
  }
  assert.equal(server.requests.length, 0);
  assert.equal(fs.existsSync(fontsDir(h)), false);
  assert.ok((await h.call('font_css', {})).err);
  assert.ok((await h.call('font_css', { family: 7 })).err);
});

test('failed fetches answer their error, cache nothing and are tried again', async () => {
  const h = harness();
  const big = 4 * 1024 * 1024;
  const cases = [
    ['Missing', () => server.routes.set(cssPath('Missing'), { status: 404, body: 'no' }),
      new RegExp(`^HTTP status client error \\(404\\) for url \\(${server.origin}/css2\\?family=Missing:`)],
    ['Broken', () => server.routes.set(cssPath('Broken'), { status: 503, body: 'later' }), /^HTTP status server error \(503\)/],
    ['Gone File', () => {
      server.routes.set(cssPath('Gone File'), { body: faceRule('Gone File', 'normal', 400, `${server.origin}/s/gone.woff2`) });
      server.routes.set('/s/gone.woff2', { status: 404, body: '<html>not found</html>' });
    }, new RegExp(`^HTTP status client error \\(404\\) for url \\(${server.origin}/s/gone\\.woff2\\)$`)],
    ['Too Big', () => {
      server.routes.set(cssPath('Too Big'), { body: faceRule('Too Big', 'normal', 400, `${server.origin}/s/big.woff2`) });
      server.routes.set('/s/big.woff2', { body: Buffer.alloc(big + 1, 7) });
    }, /^font file too large$/],
    ['Local Only', () => server.routes.set(cssPath('Local Only'), { body: "@font-face { font-family: 'Local Only'; src: url('local.ttf'); }" }), /^no font files were inlined$/],
    ['Not A Face', () => server.routes.set(cssPath('Not A Face'), { body: `body { src: url(${server.origin}/s/a.woff2); }` }), /^no font files were inlined$/],
    ['No Content', () => server.routes.set(cssPath('No Content'), { status: 204 }), /^no font files were inlined$/],
  ];
  for (const [family, serve, error] of cases) {
    serve();
    for (let attempt = 0; attempt < 2; ++attempt) {
      const before = server.requests.length;
      assert.match((await h.call('font_css', { family })).err ?? 'answered', error, family);
      assert.ok(server.requests.length > before, `${family}: attempt ${attempt} went to the network`);
    }
  }
  assert.deepEqual(fs.existsSync(fontsDir(h)) ? fs.readdirSync(fontsDir(h)) : [], []);
});

test('a font file of exactly 4 MiB is inlined', async () => {
  const body = Buffer.alloc(4 * 1024 * 1024, 3);
  server.routes.set(cssPath('Exact'), { body: faceRule('Exact', 'normal', 400, `${server.origin}/s/exact.woff`) });
  server.routes.set('/s/exact.woff', { body });
  const h = harness();
  assert.equal(
    await h.invoke('font_css', { family: 'Exact' }),
    faceRule('Exact', 'normal', 400, 'X').replace("url(X) format('woff2')", `url(data:font/woff;base64,${body.toString('base64')}) format('woff2')`),
  );
});

// Sends the head at once and then one byte every 100 ms, for at most 30 s.
function drip(entry, req, res) {
  res.writeHead(200, { 'content-type': 'text/css' });
  let n = 0;
  const timer = setInterval(() => {
    if (++n > 300) {
      clearInterval(timer);
      res.end();
    } else {
      res.write(' ');
    }
  }, 100);
  res.on('close', () => clearInterval(timer));
}

test('one deadline covers the whole exchange, body and redirects included', async () => {
  // the test build shortens the 20 s deadline so this stays quick
  const h = harness(['--font-origin', server.origin], { MIREL_TEST_FONT_TIMEOUT_MS: '1000' });
  server.routes.set(cssPath('Slow'), drip);
  const slow = await h.call('font_css', { family: 'Slow' });
  assert.match(slow.err, /timed out/i);

  server.routes.set(cssPath('Slow File'), { body: faceRule('Slow File', 'normal', 400, `${server.origin}/s/slow.woff2`) });
  server.routes.set('/s/slow.woff2', drip);
  assert.match((await h.call('font_css', { family: 'Slow File' })).err, /timed out/i);

  server.routes.set('/metadata/fonts', drip);
  assert.match((await h.call('font_catalogue')).err, /timed out/i);

  // four redirects of 400 ms each: every hop is quick, all of them are not
  for (let i = 0; i < 4; ++i) {
    server.routes.set(i === 0 ? '/metadata/fonts' : `/hop/${i}`, (entry, req, res) => {
      const timer = setTimeout(() => {
        res.writeHead(302, { location: `/hop/${i + 1}` });
        res.end();
      }, 400);
      res.on('close', () => clearTimeout(timer));
    });
  }
  server.routes.set('/hop/4', { body: '{"familyMetadataList":[]}' });
  assert.match((await h.call('font_catalogue')).err, /timed out/i);
  assert.ok(!server.requests.some((r) => r.url === '/hop/4'));
});

test('up to ten redirects in a row are followed, an eleventh fails', async () => {
  const chain = (hops) => {
    server.routes.clear();
    for (let i = 0; i < hops; ++i) {
      server.routes.set(i === 0 ? '/metadata/fonts' : `/r/${i}`, { status: 301, headers: { location: `/r/${i + 1}` } });
    }
    server.routes.set(`/r/${hops}`, { body: '{"familyMetadataList":[{"family":"End"}]}' });
  };
  const h = harness();
  chain(10);
  assert.deepEqual(await h.invoke('font_catalogue'), [{ family: 'End', category: 'sans-serif' }]);
  fs.rmSync(catalogueFile(h));
  chain(11);
  assert.match((await h.call('font_catalogue')).err, /redirect/i);
});

test('proxies come from HTTP_PROXY in upper case, and NO_PROXY bypasses them', async () => {
  const target = await startFontServer();
  try {
    serveCatalogue([{ family: 'Via Proxy', category: 'Serif' }]);
    target.routes.set('/metadata/fonts', { body: '{"familyMetadataList":[{"family":"Direct","category":"Serif"}]}' });
    const viaProxy = harness(['--font-origin', target.origin], { HTTP_PROXY: server.origin });
    assert.deepEqual(await viaProxy.invoke('font_catalogue'), [{ family: 'Via Proxy', category: 'Serif' }]);
    assert.equal(server.requests[0].proxied, true);
    assert.equal(target.requests.length, 0);

    const bypass = harness(['--font-origin', target.origin], { HTTP_PROXY: server.origin, NO_PROXY: '127.0.0.1' });
    assert.deepEqual(await bypass.invoke('font_catalogue'), [{ family: 'Direct', category: 'Serif' }]);
    assert.equal(target.requests.length, 1);
    assert.equal(server.requests.length, 1);
  } finally {
    await target.close();
  }
});

test('https peers are verified against the trusted roots only', async () => {
  const pki = makeTestPki('fonts');
  const secure = await startFontServer({ pki });
  try {
    secure.routes.set('/metadata/fonts', { body: '{"familyMetadataList":[{"family":"Secure","category":"Serif"}]}' });
    const trusted = harness(['--font-origin', secure.origin, '--ca-file', pki.rootFile]);
    assert.deepEqual(await trusted.invoke('font_catalogue'), [{ family: 'Secure', category: 'Serif' }]);
    const untrusted = harness(['--font-origin', secure.origin]);
    assert.match((await untrusted.call('font_catalogue')).err, /certificate/i);
    assert.equal(secure.requests.length, 1);
  } finally {
    await secure.close();
    pki.remove();
  }
});

test('a cache folder that cannot be written still answers; the next run fetches again', async () => {
  serveFamily('Unwritable');
  serveCatalogue([{ family: 'Listed', category: 'Serif' }]);
  const h = harness();
  // a file where the fonts folder belongs makes every cache write fail
  fs.mkdirSync(path.dirname(fontsDir(h)), { recursive: true });
  fs.writeFileSync(fontsDir(h), 'in the way');
  assert.equal(await h.invoke('font_css', { family: 'Unwritable' }), inlinedFor('Unwritable'));
  assert.deepEqual(await h.invoke('font_catalogue'), [{ family: 'Listed', category: 'Serif' }]);
  const fetched = server.requests.length;
  assert.equal(await h.invoke('font_css', { family: 'Unwritable' }), inlinedFor('Unwritable'));
  assert.equal(server.requests.length, fetched, 'the memory cache answered');
  assert.deepEqual(await h.invoke('font_catalogue'), [{ family: 'Listed', category: 'Serif' }]);
  assert.equal(catalogueRequests(), 2, 'the catalogue has no memory cache');

  const next = harness(['--font-origin', server.origin], { XDG_DATA_HOME: h.env.XDG_DATA_HOME });
  assert.equal(await next.invoke('font_css', { family: 'Unwritable' }), inlinedFor('Unwritable'));
  assert.ok(server.requests.length > fetched + 1);
  assert.equal(fs.readFileSync(fontsDir(h), 'utf8'), 'in the way');
});

test('two dozen families asked for at once are each answered with their own faces', async () => {
  const families = Array.from({ length: 24 }, (_, i) => `Preview ${String.fromCharCode(65 + i)}`);
  for (const family of families) {
    const slug = family.toLowerCase().replace(' ', '-');
    server.routes.set(cssPath(family), { body: faceRule(family, 'normal', 400, `${server.origin}/p/${slug}.woff2`) });
    server.routes.set(`/p/${slug}.woff2`, { body: Buffer.from(family) });
  }
  const h = harness();
  const answers = await Promise.all(families.map((family) => h.invoke('font_css', { family })));
  answers.forEach((css, i) => {
    const data = Buffer.from(families[i]).toString('base64');
    assert.equal(css, faceRule(families[i], 'normal', 400, 'X').replace('url(X)', `url(data:font/woff2;base64,${data})`));
  });
  assert.equal(server.requests.length, 48);
  assert.equal(fs.readdirSync(fontsDir(h)).length, 24);
});
