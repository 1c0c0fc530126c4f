// Evaluated right after the boot screen is painted, before the rest of the script:
// the log starts and the start's GET /me leaves while the screens' code is evaluated.
import { isDesktop } from '@/services/bridge';
import { startWebLog } from '@/services/log';
import { askWhoIsSignedIn } from './whoIsSignedIn';

export const desktop = isDesktop();
startWebLog();
export const firstCheck = askWhoIsSignedIn(desktop);
