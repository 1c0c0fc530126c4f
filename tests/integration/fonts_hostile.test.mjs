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
