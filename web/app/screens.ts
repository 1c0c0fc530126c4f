// The screens that the root shows, one import per screen. The sign-in's screens come with
// the script; the others' code loads once the first screen is drawn (laterScreens), or when
// one is shown before that.
import type { ScreenRegistry } from '@/screens/screen-types';
import { SignInScreen } from '@/screens/signin/SignInScreen';
import { InvitationScreen } from '@/screens/signin/InvitationScreen';
import { PasswordResetScreen } from '@/screens/signin/PasswordResetScreen';
import { lazyScreen } from './lazyScreen';

const browser = lazyScreen(() => import('@/screens/browser/WorkspaceBrowser').then((m): ScreenRegistry['WorkspaceBrowser'] => m.WorkspaceBrowser));
const editor = lazyScreen(() => import('@/screens/editor/EditorPage').then((m) => m.EditorPage));
const review = lazyScreen(() => import('@/screens/review/ReviewPage').then((m) => m.ReviewPage));
const shared = lazyScreen(() => import('@/screens/shared/SharedDocumentViewer').then((m) => m.SharedDocumentViewer));

export const screens: ScreenRegistry = {
  SharedDocumentViewer: shared.Screen,
  SignInScreen,
  InvitationScreen,
  PasswordResetScreen,
  WorkspaceBrowser: browser.Screen,
  EditorPage: editor.Screen,
  ReviewPage: review.Screen,
};

// the list's own dialogs and views that load apart from it
const browserParts = () => import('@/screens/browser/WorkspaceBrowser').then((m) => m.laterBrowserParts.reduce((done, load) => done.then(load), Promise.resolve()));

// in the order a writer is likely to want them
export const laterScreens = [browser.load, editor.load, browserParts, review.load, shared.load];
