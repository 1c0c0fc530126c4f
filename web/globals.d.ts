// Build-time settings that Vite substitutes (see vite.config.ts).
declare const __MIREL_API_ORIGIN__: string;
declare const __MIREL_WEB_ORIGIN__: string;
// True in test builds only: their run-time hooks.
declare const __MIREL_TEST_HOOKS__: boolean;
