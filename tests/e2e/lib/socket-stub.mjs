// Adds the shell's socket commands to the browser rig's desktop stub: one
// WebSocket in Node per doc_connect, its frames and closing delivered to the
// page as sync:* events, superseded generations dropped as the shell does.
import WebSocket from 'ws';

const open = new Set();

// Closes every socket the stubs opened, so the test process can end.
export function closeStubSockets() {
  for (const ws of open) ws.terminate();
  open.clear();
}

export function addSocketCommands(app) {
  const shell = app.shell;
  const base = shell.invoke.bind(shell);
  let generation = 0;
  let socket = null;
  const sent = [];
  shell.invoke = async (cmd, args) => {
    switch (cmd) {
      case 'doc_connect': {
        shell.calls.push({ cmd, args });
        socket?.close();
        const g = ++generation;
        const ws = new WebSocket(args.url);
        open.add(ws);
        socket = ws;
        const current = () => g === generation;
        ws.on('open', () => current() && app.emit('sync:open', null).catch(() => {}));
        ws.on('message', (data) => current() && app.emit('sync:message', data.toString()).catch(() => {}));
        ws.on('close', () => {
          open.delete(ws);
          if (current()) app.emit('sync:closed', null).catch(() => {});
        });
        ws.on('error', () => {});
        return g;
      }
      case 'doc_send':
        if (args.generation !== generation || socket?.readyState !== WebSocket.OPEN) throw new Error('sync socket closed');
        sent.push(args.text);
        socket.send(args.text);
        return null;
      case 'doc_disconnect':
        shell.calls.push({ cmd, args });
        if (args.generation === generation) {
          socket?.close();
          socket = null;
        }
        return null;
      default:
        return base(cmd, args);
    }
  };
  return { sent };
}
