// Shared by the screen suites: sign in through the fake API and open the page,
// and wait for a condition on the fake API's side.
import assert from 'node:assert/strict';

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
