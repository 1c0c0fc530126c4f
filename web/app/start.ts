// Evaluated right after the boot screen is painted, before the rest of the script:
// the log starts and the start's GET /me leaves while the screens' code is evaluated.
import { isDesktop } from '@/services/bridge';
import { startWebLog } from '@/services/log';
import { answeredWithin, askWhoIsSignedIn } from './whoIsSignedIn';

export const desktop = isDesktop();
startWebLog();
export const firstCheck = askWhoIsSignedIn(desktop);
// How long the root waits for it before it renders: the answer without a session takes tens of
// milliseconds on a busy machine, and the boot screen is on screen meanwhile; past that, the root
// renders the boot screen and takes the answer when it comes.
const FIRST_ANSWER_WAIT_MS = 150;
// taken once the screens' code has been evaluated
export const firstAnswer = () => answeredWithin(firstCheck, FIRST_ANSWER_WAIT_MS);
