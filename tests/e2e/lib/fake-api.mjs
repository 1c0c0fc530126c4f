// The fake account API an end-to-end test process talks to: the one that
// $MIREL_FAKE_API names when it answers, else one of the process's own on a
// free loopback port, started on first use and shared by the process's rigs
// and desktop sessions. Each caller's close() lets go of its share; the last
// one stops it. So test files run side by side, each against its own fake.
//
//   const api = await ensureFakeApi();   // {url, store?, control(what, body), close()}
//   await api.control('reset', {});      // POST /__control/reset; control('log') is a GET
import { startFakeApi } from '../../fake-api/server.mjs';

async function healthy(origin) {
  try {
    return (await fetch(origin + '/__control/health')).ok;
  } catch {
    return false;
  }
}

// Calls one of the fake's control endpoints: GET without a body, else POST.
export async function fakeApiControl(origin, what, body) {
  const res = await fetch(`${origin}/__control/${what}`, body === undefined ? {} : {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return res.json();
}

let shared = null; // Promise of {api, users}

async function ownFake() {
  shared ??= startFakeApi({ port: 0 }).then((api) => ({ api, users: 0 }));
  const entry = await shared;
  entry.users += 1;
  let released = false;
  return {
    url: entry.api.url,
    store: entry.api.store,
    control: (what, body) => fakeApiControl(entry.api.url, what, body),
    async close() {
      if (released) return;
      released = true;
      entry.users -= 1;
      if (entry.users === 0) {
        if (shared && (await shared) === entry) shared = null;
        await entry.api.close();
      }
    },
  };
}

export async function ensureFakeApi(origin = process.env.MIREL_FAKE_API) {
  if (!origin) return ownFake();
  const url = origin.replace(/\/+$/, '');
  const control = (what, body) => fakeApiControl(url, what, body);
  if (await healthy(url)) return { url, control, close: async () => {} };
  // Named but not answering: start it there, for this caller alone.
  const api = await startFakeApi({ port: Number(new URL(url).port) });
  return { url, store: api.store, control, close: () => api.close() };
}
