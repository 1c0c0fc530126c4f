// A loopback stand-in for the web-font service: the catalogue document, the
// stylesheet endpoint and font files, each route set by the test. Every
// request is recorded; a request in absolute form (through a proxy) is
// recorded with its path and `proxied: true`.
import http from 'node:http';
import https from 'node:https';

export const USER_AGENT =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36';

// The stylesheet path the client asks for, for a family name.
export function cssPath(family) {
  return `/css2?family=${family.replaceAll(' ', '+')}:ital,wght@0,400;0,700;1,400;1,700&display=swap`;
}

// Routes map a path (with query) to {status, body, headers} or to a function
// (entry, req, res) that answers by itself.
export async function startFontServer({ pki } = {}) {
  const server = { requests: [], routes: new Map() };
  const onRequest = (req, res) => {
    let url = req.url;
    let proxied = false;
    if (/^https?:\/\//.test(url)) {
      const u = new URL(url);
      url = u.pathname + u.search;
      proxied = true;
    }
    const entry = { method: req.method, url, headers: req.headers, proxied };
    server.requests.push(entry);
    const route = server.routes.get(url);
    if (typeof route === 'function') return route(entry, req, res);
    const a = route ?? { status: 404, body: 'not here' };
    res.writeHead(a.status ?? 200, { 'content-type': 'text/plain', ...(a.headers ?? {}) });
    res.end(a.body ?? '');
  };
  const srv = pki ? https.createServer({ key: pki.key, cert: pki.cert }, onRequest) : http.createServer(onRequest);
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  server.origin = `${pki ? 'https' : 'http'}://127.0.0.1:${srv.address().port}`;
  server.reset = () => {
    server.requests.length = 0;
    server.routes.clear();
  };
  server.close = () =>
    new Promise((resolve) => {
      srv.closeAllConnections?.();
      srv.close(resolve);
    });
  return server;
}

// One @font-face rule as the stylesheet endpoint writes them.
export function faceRule(family, style, weight, url) {
  return `@font-face {\n  font-family: '${family}';\n  font-style: ${style};\n  font-weight: ${weight};\n` +
    `  font-display: swap;\n  src: url(${url}) format('woff2');\n}\n`;
}
