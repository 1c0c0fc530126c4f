// Loopback HTTP(S) servers for the harness's API tests: certificates from a
// test root made with the openssl CLI, every request recorded.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';

function openssl(cwd, ...args) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

// A root and a server certificate for 127.0.0.1 / localhost signed by it.
export function makeTestPki(name = 'root') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `mirel-pki-${name}-`));
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(dir, 'req', '-x509', ...ec, '-keyout', 'root.key', '-out', 'root.pem', '-days', '2',
    '-subj', `/CN=Mirel test ${name}`, '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  openssl(dir, 'req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  fs.writeFileSync(path.join(dir, 'ext.cnf'),
    'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' +
    'keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n');
  openssl(dir, 'x509', '-req', '-in', 'server.csr', '-CA', 'root.pem', '-CAkey', 'root.key',
    '-CAcreateserial', '-out', 'server.pem', '-days', '2', '-extfile', 'ext.cnf');
  const read = (f) => fs.readFileSync(path.join(dir, f));
  return {
    dir,
    rootFile: path.join(dir, 'root.pem'),
    key: read('server.key'),
    cert: read('server.pem'),
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// `handler(req)` answers {status, body, raw, headers}: `body` is sent as
// JSON, `raw` as it is; a handler may return a promise. The default answers
// 200 {}. `requests` holds {method, url, headers, body} in arrival order.
export async function startServer({ pki } = {}) {
  const requests = [];
  const server = {
    requests,
    handler: () => ({ status: 200, body: {} }),
  };
  const onRequest = (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const entry = { method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString('utf8') };
      requests.push(entry);
      const a = (await server.handler(entry, req, res)) ?? {};
      if (a.destroy) {
        req.socket.destroy();
        return;
      }
      const headers = { ...(a.headers ?? {}) };
      let payload = a.raw;
      if (a.body !== undefined) {
        payload = JSON.stringify(a.body);
        headers['content-type'] ??= 'application/json';
      }
      res.writeHead(a.status ?? 200, headers);
      res.end(payload);
    });
  };
  const srv = pki ? https.createServer({ key: pki.key, cert: pki.cert }, onRequest) : http.createServer(onRequest);
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  server.origin = `${pki ? 'https' : 'http'}://127.0.0.1:${srv.address().port}`;
  server.close = () => new Promise((resolve) => {
    srv.closeAllConnections?.();
    srv.close(resolve);
  });
  return server;
}

// The messages of the harness's log, without their times.
export function logMessages(harness) {
  return harness.logLines().map((l) => l.slice(l.indexOf(' ') + 1));
}
