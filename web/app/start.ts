// Evaluated right after the boot screen is painted, before the rest of the script:
// the log starts and the start's GET /me leaves while the screens' code is evaluated.
import { isDesktop } from '@/services/bridge';
import { startWebLog } from '@/services/log';
import { answeredWithin, askWhoIsSignedIn } from './whoIsSignedIn';

export const desktop = isDesktop();
startWebLog();
export const firstCheck = askWhoIsSignedIn(desktop);
// How long the root waits for it before it renders: the shell's answer without a session takes a
// few milliseconds; one from the network may take longer, and the boot screen is shown meanwhile.
const FIRST_ANSWER_WAIT_MS = 40;
// taken once the screens' code has been evaluated
export const firstAnswer = () => answeredWithin(firstCheck, FIRST_ANSWER_WAIT_MS);
