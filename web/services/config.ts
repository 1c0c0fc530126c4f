// Deployment settings built into the page.
// Test builds take another account API at run time, set before the page runs
// (the shell's --api-origin, or a test rig); release builds carry none of this.
const testOrigin =
  typeof __MIREL_TEST_HOOKS__ !== 'undefined' && __MIREL_TEST_HOOKS__
    ? (globalThis as { __MIREL_API_ORIGIN__?: unknown }).__MIREL_API_ORIGIN__
    : undefined;
export const apiOrigin: string = (typeof testOrigin === 'string' ? testOrigin : __MIREL_API_ORIGIN__).replace(/\/+$/, '');
export const webOrigin: string = __MIREL_WEB_ORIGIN__.replace(/\/+$/, '');
