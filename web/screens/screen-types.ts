import type { ComponentType } from 'react';
import type { WorkspaceRole } from '@/contract';

// The answer of GET /me.
export interface Me {
  user: { id: string; name: string; email: string };
  workspaces: Array<{ id: string; name: string; role: WorkspaceRole }>;
  [key: string]: unknown;
}

export interface SharedDocumentViewerProps {
  token: string;
}

export interface SignInScreenProps {
  confirmed: boolean;
  initialMode: 'login' | 'signup';
  onAuthenticated: (token: string) => void;
}

export interface InvitationScreenProps {
  token: string;
  signedIn: boolean;
  onAccepted: (token: string | null | undefined, workspaceId: string | null | undefined) => void;
  onDismiss: () => void;
}

export interface PasswordResetScreenProps {
  accessToken: string;
  onDone: () => void;
}

export interface WorkspaceBrowserProps {
  me: Me;
  workspaceId: string | null;
  onSelectWorkspace: (workspaceId: string) => void;
  onOpenDocument: (documentId: string) => void;
  onReviewDocument: (documentId: string, title: string) => void;
  onSignOut: () => void;
  // Resolves once the new answer of GET /me has been applied.
  onChanged: () => Promise<void>;
}

export interface EditorPageProps {
  docId: string;
  onBack: () => void;
  onWorkspace: (workspaceId: string) => void;
  // the sign-in is over: sign in again, then back to this document
  onSignInExpired?: () => void;
}

export interface ReviewPageProps {
  docId: string;
  title: string;
  onBack: () => void;
}

export interface ScreenRegistry {
  SharedDocumentViewer: ComponentType<SharedDocumentViewerProps>;
  SignInScreen: ComponentType<SignInScreenProps>;
  InvitationScreen: ComponentType<InvitationScreenProps>;
  PasswordResetScreen: ComponentType<PasswordResetScreenProps>;
  WorkspaceBrowser: ComponentType<WorkspaceBrowserProps>;
  EditorPage: ComponentType<EditorPageProps>;
  ReviewPage: ComponentType<ReviewPageProps>;
}
