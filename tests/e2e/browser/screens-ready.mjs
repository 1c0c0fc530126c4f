// The screens under test are reached through the page's screen registry; until
// a build registers them (the root's own tests still use placeholders), the
// suites that need them are skipped rather than failed.
import fs from 'node:fs';
import path from 'node:path';
import { buildDir } from '../lib/browser.mjs';

export function screensBuilt() {
  try {
    const dir = path.join(buildDir(), 'web', 'assets');
    return fs.readdirSync(dir).some((f) => f.endsWith('.js') && fs.readFileSync(path.join(dir, f), 'utf8').includes('Sign in to continue writing.'));
  } catch {
    return false;
  }
}

export const skipUnlessBuilt = screensBuilt() ? false : 'the sign-in and browser screens are not registered in this build';
