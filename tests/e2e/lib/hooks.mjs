// The set-up a test file shares with the others of its kind, as node:test
// hooks (apart from the rigs themselves, which the benchmarks use too).
//
//   let rig;
//   useRig((r) => (rig = r));                    // a browser rig for the file, no page left open after a test
//   let api, app;
//   useDesktop((d) => ({ api, app } = d));        // a fake API and one desktop session
//
// A file's top-level before hooks run side by side, so its own must not need
// the rig or the session: what needs them goes in the tests (or `prepare`).
import { after, afterEach, before, beforeEach } from 'node:test';
import { startBrowser } from './browser.mjs';
import { startDesktop } from './desktop.mjs';
import { ensureFakeApi } from './fake-api.mjs';
import { closeStubSockets } from './shell-stub.mjs';

// One browser rig for the file's tests, the fake API reset before each. Every
// page is closed after its test, so none keeps polling or checking into the
// next. At the end the reset closes the stub's sockets at the server and the
// stub lets go of its own, so nothing keeps the process alive.
export function useRig(use) {
  let rig;
  before(async () => {
    rig = await startBrowser();
    use(rig);
  });
  beforeEach(() => rig.reset());
  afterEach(() => rig.closePages());
  after(async () => {
    await rig?.reset();
    closeStubSockets();
    await rig?.close();
  });
}

// A fake API, reset, and one desktop session with its page loaded, for the
// file's tests; `prepare(api)` runs before the program starts and may return
// options for startDesktop. Both are closed after the tests.
export function useDesktop(use, { prepare } = {}) {
  let api;
  let app;
  before(async () => {
    api = await ensureFakeApi();
    await api.control('reset', {});
    const options = (await prepare?.(api)) ?? {};
    app = await startDesktop(options);
    await app.waitForPage();
    use({ api, app });
  });
  after(async () => {
    await app?.close();
    await api?.close();
  });
}
