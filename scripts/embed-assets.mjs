// Compresses every built front-end file with Brotli into one blob and writes
// the C++ index that the asset table reads (key, type, offset, sizes).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [webDir, outDir] = process.argv.slice(2);
if (!webDir || !outDir) {
  console.error('usage: embed-assets.mjs WEB_DIR OUT_DIR');
  process.exit(2);
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json',
};

function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? walk(p) : [p];
  });
}

const files = walk(webDir).sort();
const chunks = [];
const rows = [];
let offset = 0;
for (const file of files) {
  const key = '/' + path.relative(webDir, file).split(path.sep).join('/');
  const raw = fs.readFileSync(file);
  const packed = zlib.brotliCompressSync(raw, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
    },
  });
  const type = types[path.extname(file)] ?? 'application/octet-stream';
  rows.push(`{${JSON.stringify(key)}, ${JSON.stringify(type)}, ${offset}u, ${packed.length}u, ${raw.length}u},`);
  chunks.push(packed);
  offset += packed.length;
}

fs.mkdirSync(outDir, { recursive: true });
const write = (name, data) => {
  const target = path.join(outDir, name);
  // Leave unchanged outputs untouched, timestamps included: the build re-checks
  // them after this step and re-links only what a changed output feeds.
  if (fs.existsSync(target) && Buffer.compare(fs.readFileSync(target), Buffer.from(data)) === 0) return;
  fs.writeFileSync(target, data);
};
write('assets.bin', Buffer.concat(chunks));
write('asset_index.inc', rows.join('\n') + '\n');
const served = files.reduce((n, f) => n + fs.statSync(f).size, 0);
console.log(`embedded ${files.length} files: ${served} bytes served, ${offset} bytes compressed`);
