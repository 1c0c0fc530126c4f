// Shared by the screen suites: one browser rig per file with the fake API
// reset before each test, signing in, and waiting on the fake API's side.
import assert from 'node:assert/strict';
import { after, before, beforeEach } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';

// Starts the rig before the file's tests and hands it to `use`.
export function useRig(use) {
  let rig;
  before(async () => {
    rig = await startBrowser();
    use(rig);
  });
  after(() => rig?.close());
  beforeEach(() => rig.reset());
}

export async function openSignedIn(rig, email, options = {}) {
  const token = await rig.signIn(email);
  const opened = await rig.open('/', { token, ...options });
  await opened.page.getByTestId('sidebar').waitFor();
  return opened;
}

export async function until(check, what) {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}
