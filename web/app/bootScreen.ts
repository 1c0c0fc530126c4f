// The screen shown while the root finds out who is signed in. The same markup
// is drawn before the script has finished loading (firstPaint.ts) and by the
// root's first render, so the one replaces the other with no change on screen.
export const BOOT_CLASS = 'boot flex h-full items-center justify-center text-sm text-muted-foreground';
export const BOOT_TEXT = 'Connecting to Mirel…';
