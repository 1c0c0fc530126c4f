export interface MeWorkspace {
  id: string;
  name: string;
  role: string;
}

export interface Me {
  user: { id: string; name: string; email: string };
  workspaces: MeWorkspace[];
  /** "owner" or "member" of the account behind the workspaces. */
  accountRole?: unknown;
}

export type MainView = 'documents' | 'bin' | 'reports';
