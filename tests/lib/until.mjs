// The one polling helper of the tests and benchmarks: calls `check` until it
// gives a truthy value and returns that value. A check that throws counts as
// not yet (a page mid-reload, say); the last error is in the timeout's text.
export async function until(check, what = 'condition', { timeout = 20000, interval = 50 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${last ? `: ${last.message ?? last}` : ''}`);
    }
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}
