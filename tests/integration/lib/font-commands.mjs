// What the font command suites share: a loopback font service for the file's
// tests (reset before each), harnesses that close after each test and that no
// proxy setting of the machine reaches, and the shell's cache as it writes it.
//
//   let server;
//   const harness = useFontService((s) => (server = s));
//   const h = harness();                  // --font-origin the service
import { after, afterEach, before, beforeEach } from 'node:test';
import path from 'node:path';
import { Harness } from '../harness.mjs';
import { startFontServer } from './fake-fonts.mjs';

const NO_PROXY_ENV = {
  HTTPS_PROXY: '', https_proxy: '', HTTP_PROXY: '', http_proxy: '', ALL_PROXY: '', all_proxy: '', NO_PROXY: '', no_proxy: '',
};

export function useFontService(use) {
  let server;
  const harnesses = [];
  before(async () => {
    server = await startFontServer();
    use(server);
  });
  after(() => server?.close());
  beforeEach(() => server.reset());
  afterEach(async () => {
    await Promise.all(harnesses.splice(0).map((h) => h.close()));
  });
  return function harness(flags = ['--font-origin', server.origin], env = {}) {
    const h = new Harness(flags, { ...NO_PROXY_ENV, ...env });
    harnesses.push(h);
    return h;
  };
}

export const fontsDir = (h) => path.join(h.env.XDG_DATA_HOME, 'app.mirel.desktop', 'fonts');

// The catalogue cache file's text as the shell writes it, built independently of it.
export function catalogueText(fetchedAt, families) {
  const items = families.map((f) => `{"family":${JSON.stringify(f.family)},"category":${JSON.stringify(f.category)}}`);
  return `{"fetched_at":${fetchedAt},"families":[${items.join(',')}]}`;
}
