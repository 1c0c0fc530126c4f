// Shared by the screen suites: one browser rig per file with the fake API
// reset before each test, signing in, and waiting on the fake API's side.
import { after, before, beforeEach } from 'node:test';
import { startBrowser } from '../lib/browser.mjs';
import { until } from '../../lib/until.mjs';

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

export { until };

// Resolves after the page has drawn twice: what an answer already in changes is on screen.
export const nextFrames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Resolves once no animation on the page is running (before a screenshot).
export const animationsDone = (page) => page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
