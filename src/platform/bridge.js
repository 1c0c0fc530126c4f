// The page's side of the bridge, injected by the shell at document start in
// the top frame of app pages only. The shell fills in the nonce (which keeps
// the handler to this script's callers), the API origin and whether the page
// reports its loading, where the markers between at signs stand.
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.mirel;
  if (!handler || window.__MIREL__) return;
  // Every built-in is taken now, before any page script can replace it; the
  // nonce only ever meets these, never a method the page could redefine.
  const apply = Reflect.apply;
  const post = Function.prototype.bind.call(handler.postMessage, handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const then = Promise.prototype.then;
  const reject = Promise.reject.bind(Promise);
  const create = Object.create;
  const freeze = Object.freeze;
  const define = Object.defineProperty;
  const nonce = '@NONCE@';
  const failure = (e) => (e && typeof e.message === 'string' ? e.message : toText(e));
  // Answers cross as JSON text: parsing it here costs the page what its own
  // JSON.parse does, where an object built by the engine would not.
  const answered = (text) => {
    try {
      return parse(text);
    } catch (e) {
      throw failure(e);
    }
  };
  // The envelope is written by hand: stringify meets only the page's own
  // arguments and plain strings, so no toJSON of the page's sees the nonce.
  const envelope = (kind, cmd, argsText) =>
    '{"n":"' + nonce + '","k":"' + kind + '","c":' + stringify(toText(cmd)) + ',"a":' + argsText + '}';
  const send = (kind, cmd, args) => {
    let argsText;
    try {
      argsText = stringify(args === undefined ? {} : args);
    } catch (e) {
      return reject(failure(e));
    }
    if (typeof argsText !== 'string') return reject('command arguments must be JSON');
    return apply(then, post(envelope(kind, cmd, argsText)), [answered, (e) => { throw failure(e); }]);
  };
  const listeners = create(null);
  let nextId = 1;
  const report = (e) => {
    if (typeof reportError === 'function') reportError(e);
    else setTimeout(() => { throw e; });
  };
  const emit = (event, payloadText) => {
    let payload = null;
    try { payload = parse(payloadText); } catch (e) { report(e); return; }
    const current = create(null);
    for (const id in listeners) current[id] = listeners[id];
    for (const id in current) {
      const l = current[id];
      if (l.event !== event) continue;
      try { l.handler({ event, payload }); } catch (e) { report(e); }
    }
  };
  const invoke = (cmd, args) => send('invoke', cmd, args);
  const listen = (event, handler) => {
    if (typeof handler !== 'function') return reject('event handler must be a function');
    const name = toText(event);
    return apply(then, send('listen', name, {}), [() => {
      const id = nextId++;
      const entry = create(null);
      entry.event = name;
      entry.handler = handler;
      listeners[id] = entry;
      return () => { delete listeners[id]; };
    }]);
  };
  const bridge = freeze({ core: freeze({ invoke }), event: freeze({ listen }) });
  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  define(window, '__MIREL__', { ...fixed(bridge), enumerable: true });
  define(window, '__MIREL_EMIT__', fixed(emit));
  const apiOrigin = @API_ORIGIN@;
  if (apiOrigin) define(window, '__MIREL_API_ORIGIN__', fixed(apiOrigin));
  if (@REPORT_LOAD@) {
    const now = () => performance.timeOrigin + performance.now();
    const tell = (kind, a) => post(envelope(kind, '', stringify(a)));
    document.addEventListener('DOMContentLoaded', () => tell('loaded', { at: now() }), { once: true });
    // The engine's own mark of the first frame with content.
    new PerformanceObserver((list, observer) => {
      for (const e of list.getEntries()) {
        if (e.name !== 'first-contentful-paint') continue;
        observer.disconnect();
        tell('painted', { at: performance.timeOrigin + e.startTime, screen: 'first-contentful-paint' });
      }
    }).observe({ type: 'paint', buffered: true });
    // Each screen the app shows is reported once its first frame is drawn:
    // the message posted from the frame callback runs after that frame.
    let shown = '';
    new MutationObserver(() => {
      const screen = document.documentElement && document.documentElement.dataset.screen;
      if (!screen || screen === shown) return;
      shown = screen;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => tell('painted', { at: now(), screen });
        channel.port2.postMessage(null);
      });
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-screen'] });
  }
})();
