// The screens that the root shows, one import per screen.
import type { ScreenRegistry } from '@/screens/screen-types';
import { SharedDocumentViewer } from '@/screens/shared/SharedDocumentViewer';
import { SignInScreen } from '@/screens/signin/SignInScreen';
import { InvitationScreen } from '@/screens/signin/InvitationScreen';
import { PasswordResetScreen } from '@/screens/signin/PasswordResetScreen';
import { WorkspaceBrowser } from '@/screens/browser/WorkspaceBrowser';
import { EditorPage } from '@/screens/editor/EditorPage';
import { ReviewPage } from '@/screens/review/ReviewPage';

export const screens: ScreenRegistry = {
  SharedDocumentViewer,
  SignInScreen,
  InvitationScreen,
  PasswordResetScreen,
  WorkspaceBrowser,
  EditorPage,
  ReviewPage,
};
