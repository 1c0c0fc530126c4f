// Loopback WebSocket servers for the document-socket tests: one on the `ws`
// package (events, closes, pings), and a raw one on `net` that shows each
// frame exactly as it came over the wire.
import crypto from 'node:crypto';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import { WebSocketServer } from 'ws';
import { until as poll } from '../../lib/until.mjs';

// Waits until `predicate()` holds, polling closely: these waits are for loopback events.
export const until = (predicate, what = 'condition', timeout = 10000) => poll(predicate, what, { timeout, interval: 10 });

// Every connection: {ws, req, messages: [{data, binary}], pings: [ms], closed: {code, reason} | null,
// servername (TLS: the SNI name, or false)}.
// `hold()` keeps the handshakes waiting until `release()`; `echo` answers each message with itself.
export async function startWsServer({ pki, echo = false } = {}) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 * 1024 });
  const server = { connections: [], upgrades: 0, held: null };
  const srv = pki ? https.createServer({ key: pki.key, cert: pki.cert }) : http.createServer();
  const accept = (req, socket, head) => {
    // Taken before the answer goes out: the client cannot have opened earlier.
    const opened = Date.now();
    wss.handleUpgrade(req, socket, head, (ws) => {
      const c = { ws, req, messages: [], pings: [], opened, closed: null, servername: req.socket.servername };
      server.connections.push(c);
      ws.on('message', (data, binary) => {
        c.messages.push({ data: binary ? data : data.toString('utf8'), binary });
        if (echo) ws.send(data, { binary });
      });
      ws.on('ping', () => c.pings.push(Date.now()));
      ws.on('close', (code, reason) => (c.closed = { code, reason: reason.toString('utf8') }));
      ws.on('error', () => {});
    });
  };
  srv.on('upgrade', (req, socket, head) => {
    server.upgrades++;
    if (server.held) server.held.push(() => accept(req, socket, head));
    else accept(req, socket, head);
  });
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  const port = srv.address().port;
  server.port = port;
  server.url = (target = '/socket?session=s3cret') => `${pki ? 'wss' : 'ws'}://127.0.0.1:${port}${target}`;
  server.hold = () => (server.held = []);
  server.release = () => {
    const held = server.held ?? [];
    server.held = null;
    held.forEach((go) => go());
  };
  server.close = () =>
    new Promise((resolve) => {
      for (const c of server.connections) c.ws.terminate();
      srv.closeAllConnections?.();
      srv.close(() => resolve());
    });
  return server;
}

// Reads client frames off a raw socket: {fin, opcode, masked, payload: Buffer}.
function frameReader(onFrame) {
  let buf = Buffer.alloc(0);
  return (chunk) => {
    buf = Buffer.concat([buf, chunk]);
    for (;;) {
      if (buf.length < 2) return;
      const fin = (buf[0] & 0x80) !== 0;
      const opcode = buf[0] & 0x0f;
      const masked = (buf[1] & 0x80) !== 0;
      let len = buf[1] & 0x7f;
      let at = 2;
      if (len === 126) {
        if (buf.length < 4) return;
        len = buf.readUInt16BE(2);
        at = 4;
      } else if (len === 127) {
        if (buf.length < 10) return;
        len = Number(buf.readBigUInt64BE(2));
        at = 10;
      }
      const maskAt = at;
      if (masked) at += 4;
      if (buf.length < at + len) return;
      const payload = Buffer.from(buf.subarray(at, at + len));
      if (masked) for (let i = 0; i < len; i++) payload[i] ^= buf[maskAt + (i % 4)];
      buf = buf.subarray(at + len);
      onFrame({ fin, opcode, masked, payload });
    }
  };
}

// A server frame: final, unmasked.
export function serverFrame(opcode, payload = Buffer.alloc(0)) {
  const p = Buffer.from(payload);
  let head;
  if (p.length < 126) head = Buffer.from([0x80 | opcode, p.length]);
  else if (p.length < 65536) {
    head = Buffer.from([0x80 | opcode, 126, 0, 0]);
    head.writeUInt16BE(p.length, 2);
  } else {
    head = Buffer.alloc(10);
    head[0] = 0x80 | opcode;
    head[1] = 127;
    head.writeBigUInt64BE(BigInt(p.length), 2);
  }
  return Buffer.concat([head, p]);
}

// Every connection: {socket, request (text), frames}. Answers pings and closes.
export async function startRawServer() {
  const server = { connections: [] };
  const srv = net.createServer((socket) => {
    const c = { socket, request: null, frames: [], ended: false };
    server.connections.push(c);
    let head = Buffer.alloc(0);
    const onFrame = (f) => {
      c.frames.push(f);
      if (f.opcode === 9) socket.write(serverFrame(10, f.payload));
      if (f.opcode === 8) socket.end(serverFrame(8, f.payload));
    };
    const read = frameReader(onFrame);
    socket.on('data', (chunk) => {
      if (c.request !== null) return read(chunk);
      head = Buffer.concat([head, chunk]);
      const end = head.indexOf('\r\n\r\n');
      if (end < 0) return;
      c.request = head.subarray(0, end + 4).toString('latin1');
      const key = /^Sec-WebSocket-Key: *(.+)\r$/im.exec(c.request)?.[1] ?? '';
      const accept = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
      socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
      const rest = head.subarray(end + 4);
      if (rest.length) read(rest);
    });
    socket.on('end', () => (c.ended = true));
    socket.on('close', () => (c.ended = true));
    socket.on('error', () => {});
  });
  await new Promise((resolve) => srv.listen(0, '127.0.0.1', resolve));
  server.url = (target = '/socket?session=s3cret') => `ws://127.0.0.1:${srv.address().port}${target}`;
  server.close = () =>
    new Promise((resolve) => {
      for (const c of server.connections) c.socket.destroy();
      srv.close(() => resolve());
    });
  return server;
}
