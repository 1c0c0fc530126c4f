// The screens that the root shows, one import per screen. The sign-in's screens and the
// document list come with the script; the others' code loads once the first screen is
// drawn (laterScreens), or when one is shown first.
import type { ScreenRegistry } from '@/screens/screen-types';
import { SignInScreen } from '@/screens/signin/SignInScreen';
import { InvitationScreen } from '@/screens/signin/InvitationScreen';
import { PasswordResetScreen } from '@/screens/signin/PasswordResetScreen';
import { WorkspaceBrowser, laterBrowserParts } from '@/screens/browser/WorkspaceBrowser';
import { lazyScreen } from './lazyScreen';

const editor = lazyScreen(() => import('@/screens/editor/EditorPage').then((m) => m.EditorPage));
const review = lazyScreen(() => import('@/screens/review/ReviewPage').then((m) => m.ReviewPage));
const shared = lazyScreen(() => import('@/screens/shared/SharedDocumentViewer').then((m) => m.SharedDocumentViewer));

export const screens: ScreenRegistry = {
  SharedDocumentViewer: shared.Screen,
  SignInScreen,
  InvitationScreen,
  PasswordResetScreen,
  WorkspaceBrowser,
  EditorPage: editor.Screen,
  ReviewPage: review.Screen,
};

// in the order a writer is likely to want them
export const laterScreens = [editor.load, ...laterBrowserParts, review.load, shared.load];
