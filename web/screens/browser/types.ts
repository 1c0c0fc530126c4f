export interface MeWorkspace {
  id: string;
  name: string;
  role: string;
}

export interface Me {
  user: { id: string; name: string; email: string };
  workspaces: MeWorkspace[];
}

export type MainView = 'documents' | 'bin' | 'reports';
