import { getBridge } from '@/services/bridge';
import { callShell, type ShellArgs } from '@/services/shell';
import { webLog } from '@/services/log';
import { syncSocketUrl } from '@/services/socket';

export interface TransportCallbacks {
  onOpen: () => void;
  onMessage: (text: string) => void;
  onClose: () => void;
}

export interface SyncTransport {
  // Settles once the frame has left the page: true when the shell has taken it (desktop),
  // false when it was handed to the browser's socket, dropped, or refused.
  send: (frame: object) => Promise<boolean> | void;
  close: () => void;
}

export function openSyncTransport(sessionId: string, callbacks: TransportCallbacks): SyncTransport {
  const url = syncSocketUrl(sessionId);
  const bridge = getBridge();
  webLog(`transport: ${bridge ? 'desktop' : 'browser (websocket)'} -> ${url}`);
  return bridge ? openDesktop(bridge, url, callbacks) : openBrowser(url, callbacks);
}

type Bridge = NonNullable<ReturnType<typeof getBridge>>;

function openDesktop(bridge: Bridge, url: string, callbacks: TransportCallbacks): SyncTransport {
  let closed = false;
  let generation: number | null = null;
  const unlisten: Array<() => void> = [];
  const guarded = (fn: () => void) => () => {
    if (!closed) fn();
  };

  if (!bridge.event || typeof bridge.event.listen !== 'function') {
    console.error(
      '[sync] the shell bridge has no event interface (event.listen), so the app cannot receive sync frames; ' +
        "the window's configuration must inject the full bridge global (window.__MIREL__) at document start",
    );
    callbacks.onClose();
    return { send: () => {}, close: () => {} };
  }

  // Until doc_connect answers, steps wait here in order; after that each one is issued at once.
  // The shell handles doc_send on its main thread in the order the calls arrive, so no call
  // needs to wait for the previous answer for the frames to reach the socket in order.
  let queued: Array<() => void> | null = [];
  const step = (fn: () => void) => {
    if (queued) queued.push(fn);
    else fn();
  };
  const invoke = <C extends 'doc_send' | 'doc_disconnect'>(command: C, args: ShellArgs<C>): Promise<boolean> => {
    try {
      return callShell(command, args, bridge).then(
        () => true,
        () => false,
      );
    } catch {
      // a bridge that throws at once answers nothing: the session's own watch reconnects
      return Promise.resolve(false);
    }
  };

  void (async () => {
    try {
      const listen = bridge.event.listen.bind(bridge.event);
      unlisten.push(await listen('sync:open', guarded(callbacks.onOpen)));
      unlisten.push(
        await listen('sync:message', (e) => {
          if (!closed) callbacks.onMessage(String(e.payload));
        }),
      );
      unlisten.push(await listen('sync:closed', guarded(callbacks.onClose)));
      if (closed) return;
      try {
        generation = await callShell('doc_connect', { url }, bridge);
        webLog(`transport: doc_connect returned socket ${String(generation)}`);
      } catch (error) {
        generation = null;
        console.error('[sync] doc_connect failed:', error);
        if (!closed) callbacks.onClose();
      }
    } catch {
      // listeners that cannot be registered hear nothing; the steps below still run
    } finally {
      const waiting = queued ?? [];
      queued = null;
      for (const fn of waiting) fn();
    }
  })();

  return {
    send(frame) {
      if (closed) return Promise.resolve(false);
      const text = JSON.stringify(frame);
      return new Promise<boolean>((taken) => {
        step(() => {
          if (generation !== null) void invoke('doc_send', { text, generation }).then(taken);
          else taken(false);
        });
      });
    },
    close() {
      if (closed) return;
      closed = true;
      step(() => {
        for (const stop of unlisten.splice(0)) {
          try {
            stop();
          } catch {
            // a listener that cannot be stopped hears nothing anyway: the transport is closed
          }
        }
        if (generation !== null) void invoke('doc_disconnect', { generation });
      });
    },
  };
}

function openBrowser(url: string, callbacks: TransportCallbacks): SyncTransport {
  let closed = false;
  const socket = new WebSocket(url);
  let reportedClose = false;
  const reportClose = () => {
    if (closed || reportedClose) return;
    reportedClose = true;
    callbacks.onClose();
  };
  socket.onopen = () => {
    if (!closed) callbacks.onOpen();
  };
  socket.onmessage = (event) => {
    if (!closed) callbacks.onMessage(typeof event.data === 'string' ? event.data : String(event.data));
  };
  socket.onerror = reportClose;
  socket.onclose = reportClose;
  return {
    send(frame) {
      if (closed || socket.readyState !== WebSocket.OPEN) return Promise.resolve(false);
      socket.send(JSON.stringify(frame));
      return Promise.resolve(false);
    },
    close() {
      if (closed) return;
      closed = true;
      socket.close();
    },
  };
}
