// Build-time settings that Vite substitutes (see vite.config.ts).
declare const __MIREL_API_ORIGIN__: string;
declare const __MIREL_WEB_ORIGIN__: string;
