// The font commands against a hostile loopback font service and a planted
// cache: answers too large, too many or too deep, a downgrading redirect,
// links in the cache; and the catalogue's answer in the cache file's order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeTestPki } from './lib/loopback.mjs';
import { startFontServer, cssPath, faceRule } from './lib/fake-fonts.mjs';
import { catalogueText, fontsDir, useFontService } from './lib/font-commands.mjs';

const MiB = 1024 * 1024;

let server;
const harness = useFontService((s) => (server = s));
const nowSecs = () => Math.floor(Date.now() / 1000);

// A stylesheet naming `count` files of `size` bytes each, all served.
function serveFamily(family, count, size) {
  const file = Buffer.alloc(size, 7);
  let css = '';
  for (let i = 0; i < count; i++) {
    const url = `${server.origin}/s/f${i}.woff2`;
    css += faceRule(family, 'normal', 400, url);
    server.routes.set(`/s/f${i}.woff2`, { body: file, headers: { 'content-type': 'font/woff2' } });
  }
  server.routes.set(cssPath(family), { body: css, headers: { 'content-type': 'text/css' } });
}

test('answers past the service\'s bounds fail with their reason and are not cached', async () => {
  const cases = [
    ['a catalogue past 64 MiB', 'font_catalogue', {}, () => {
      server.routes.set('/metadata/fonts', { body: Buffer.alloc(65 * MiB, 0x20) });
    }, /^font catalogue too large$/],
    ['a catalogue nested 100,000 deep', 'font_catalogue', {}, () => {
      server.routes.set('/metadata/fonts', { body: '{"familyMetadataList":' + '['.repeat(100000) + ']'.repeat(100000) + '}' });
    }, /^JSON nested deeper than 5000 levels$/],
    ['a stylesheet past 1 MiB', 'font_css', { family: 'Big Sheet' }, () => {
      server.routes.set(cssPath('Big Sheet'), { body: '/*' + 'x'.repeat(MiB) + '*/' });
    }, /^font stylesheet too large$/],
    ['65 font files', 'font_css', { family: 'Many Files' }, () => serveFamily('Many Files', 65, 10), /^too many font files$/],
    ['five files of almost 4 MiB', 'font_css', { family: 'Heavy Files' }, () => serveFamily('Heavy Files', 5, 4 * MiB - 1),
      /^font files too large in total$/],
  ];
  for (const [name, cmd, args, serve, expected] of cases) {
    server.reset();
    serve();
    const h = harness();
    const a = await h.call(cmd, args);
    assert.match(a.err ?? JSON.stringify(a).slice(0, 100), expected, name);
    const cached = fs.existsSync(fontsDir(h)) ? fs.readdirSync(fontsDir(h)) : [];
    assert.deepEqual(cached, [], name);
  }
  // Within the bounds, the same shapes work.
  server.reset();
  serveFamily('Many Files', 64, 10);
  assert.match(await harness().invoke('font_css', { family: 'Many Files' }), /^@font-face/);
});

test('a redirect from https to plain http is refused', async () => {
  const pki = makeTestPki('fonts');
  const secure = await startFontServer({ pki });
  try {
    server.routes.set(cssPath('Downgrade'), { body: faceRule('Downgrade', 'normal', 400, `${secure.origin}/f.woff2`) });
    secure.routes.set(cssPath('Downgrade'), { status: 302, headers: { location: `${server.origin}${cssPath('Downgrade')}` } });
    const h = harness(['--font-origin', secure.origin, '--ca-file', pki.rootFile]);
    const a = await h.call('font_css', { family: 'Downgrade' });
    assert.match(a.err ?? JSON.stringify(a), /^error sending request for url/);
    assert.equal(server.requests.length, 0, 'the plain http server was reached');
  } finally {
    await secure.close();
    pki.remove();
  }
});

test('the cache follows no link, neither a file\'s nor the fonts folder\'s', async () => {
  server.routes.set('/metadata/fonts', { body: JSON.stringify({ familyMetadataList: [{ family: 'Served', category: 'Serif' }] }) });
  const served = [{ family: 'Served', category: 'Serif' }];

  // A cache file linked elsewhere is neither answered nor written through.
  const h = harness();
  fs.mkdirSync(fontsDir(h), { recursive: true });
  const elsewhere = path.join(h.tmp, 'elsewhere.json');
  const planted = catalogueText(nowSecs(), [{ family: 'Planted', category: 'Serif' }]);
  fs.writeFileSync(elsewhere, planted);
  fs.symlinkSync(elsewhere, path.join(fontsDir(h), 'catalogue.json'));
  fs.writeFileSync(path.join(h.tmp, 'sheet.css'), 'planted css');
  fs.symlinkSync(path.join(h.tmp, 'sheet.css'), path.join(fontsDir(h), 'open-sans.css'));
  assert.deepEqual(await h.invoke('font_catalogue'), served);
  assert.equal(fs.readFileSync(elsewhere, 'utf8'), planted);
  serveFamily('Open Sans', 1, 10);
  assert.match(await h.invoke('font_css', { family: 'Open Sans' }), /^@font-face/);
  assert.equal(fs.readFileSync(path.join(h.tmp, 'sheet.css'), 'utf8'), 'planted css');

  // A fonts folder linked elsewhere is not used at all.
  const g = harness();
  const target = path.join(g.tmp, 'target');
  fs.mkdirSync(target);
  fs.mkdirSync(path.dirname(fontsDir(g)), { recursive: true });
  fs.symlinkSync(target, fontsDir(g));
  assert.deepEqual(await g.invoke('font_catalogue'), served);
  assert.deepEqual(fs.readdirSync(target), []);
});

test('the catalogue answers family then category, as the cache file holds them', async () => {
  server.routes.set('/metadata/fonts', { body: JSON.stringify({ familyMetadataList: [{ category: 'Serif', family: 'Lora' }] }) });
  const h = harness();
  for (const from of ['the service', 'the cache file']) {
    const answer = await h.invoke('font_catalogue');
    assert.deepEqual(answer.map((f) => Object.keys(f)), [['family', 'category']], from);
    assert.deepEqual(answer, [{ family: 'Lora', category: 'Serif' }], from);
  }
  assert.equal(server.requests.length, 1);
});

test('redirects of font requests stay on the host and port they were made to', async () => {
  const other = await startFontServer();
  try {
    const localhost = server.origin.replace('127.0.0.1', 'localhost');
    other.routes.set('/s/elsewhere.woff2', { body: 'OTHER' });
    const cases = [
      ['another port of the same address', `${other.origin}/s/elsewhere.woff2`],
      ['another name of this machine', `${localhost}/s/moved.woff2`],
      ['another scheme', `ftp://127.0.0.1/s/moved.woff2`],
    ];
    for (const [name, location] of cases) {
      server.reset();
      server.routes.set(cssPath('Moved'), { body: faceRule('Moved', 'normal', 400, `${server.origin}/s/moved.woff2`) });
      server.routes.set('/s/moved.woff2', { status: 302, headers: { location } });
      const a = await harness().call('font_css', { family: 'Moved' });
      assert.match(a.err ?? JSON.stringify(a).slice(0, 100), /refused a redirect away from its host/, name);
      assert.deepEqual(server.requests.map((r) => r.url), [cssPath('Moved'), '/s/moved.woff2'], name);
    }
    assert.equal(other.requests.length, 0, 'the other server was reached');
    // the stylesheet itself is held to its own host too
    server.reset();
    server.routes.set(cssPath('Sheet Moved'), { status: 301, headers: { location: `${other.origin}${cssPath('Sheet Moved')}` } });
    assert.match((await harness().call('font_css', { family: 'Sheet Moved' })).err, /refused a redirect away from its host/);
    assert.equal(other.requests.length, 0);

    // on the same host a file may move
    server.reset();
    server.routes.set(cssPath('Moved'), { body: faceRule('Moved', 'normal', 400, `${server.origin}/s/moved.woff2`) });
    server.routes.set('/s/moved.woff2', { status: 307, headers: { location: '/s/here.woff2' } });
    server.routes.set('/s/here.woff2', { body: 'HERE' });
    const css = await harness().invoke('font_css', { family: 'Moved' });
    assert.ok(css.includes(`url(data:font/woff2;base64,${Buffer.from('HERE').toString('base64')})`), css);
  } finally {
    await other.close();
  }
});

test('one font_css call has one deadline for the stylesheet and all of its files', async () => {
  // each file is quick enough for its own deadline; together they are not
  const files = 4;
  let css = '';
  for (let i = 0; i < files; i++) {
    css += faceRule('Dripping', 'normal', 400 + i * 100, `${server.origin}/s/d${i}.woff2`);
    server.routes.set(`/s/d${i}.woff2`, (entry, req, res) => {
      res.writeHead(200, { 'content-type': 'font/woff2' });
      const timer = setTimeout(() => res.end('slow'), 400);
      res.on('close', () => clearTimeout(timer));
    });
  }
  server.routes.set(cssPath('Dripping'), { body: css });
  const started = Date.now();
  const h = harness(['--font-origin', server.origin], { MIREL_TEST_FONT_TIMEOUT_MS: '5000', MIREL_TEST_FONT_DEADLINE_MS: '1000' });
  const a = await h.call('font_css', { family: 'Dripping' });
  assert.equal(a.err, 'the font service did not answer within 1 s in all');
  assert.ok(Date.now() - started < 4000, `took ${Date.now() - started} ms`);
  assert.ok(server.requests.length < files + 1, 'every file was fetched');
  assert.deepEqual(fs.existsSync(fontsDir(h)) ? fs.readdirSync(fontsDir(h)) : [], []);
  // with time enough, the same call answers
  const patient = harness(['--font-origin', server.origin], { MIREL_TEST_FONT_TIMEOUT_MS: '5000', MIREL_TEST_FONT_DEADLINE_MS: '5000' });
  assert.match(await patient.invoke('font_css', { family: 'Dripping' }), /^@font-face/);
});
