// Build-time settings that Vite substitutes (see vite.config.ts).
declare const __MIREL_API_ORIGIN__: string;
declare const __MIREL_WEB_ORIGIN__: string;
// True in test builds only: their run-time hooks.
declare const __MIREL_TEST_HOOKS__: boolean;
// Vite's: the mode the code was built or is run in ("test" under the unit tests).
interface ImportMeta {
  readonly env: { readonly MODE: string };
}
