import { useEffect, useRef, useState } from 'react';
import { FolderOpen, Loader2, Plus, Search, Settings } from 'lucide-react';
import { hasPermission, isManagingRole } from '@/contract';
import { usePolling } from '@/hooks/usePolling';
import { Button } from '@/ui/button';
import { useFocusStaysNear } from '@/ui/focus-fallback';
import { Input } from '@/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/ui/select';
import { Skeleton } from '@/ui/skeleton';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/ui/tooltip';
import { statusLabels } from '../workflow/statusLabels';
import { AccountSettingsDialog } from '../account/AccountSettingsDialog';
import { ReportsScreen } from '../reports/ReportsScreen';
import { useNotifications } from '../notifications/useNotifications';
import { BinPage } from '../bin/BinPage';
import { MoveToBinDialog } from '../bin/MoveToBinDialog';
import { DocumentDialog } from '../document-dialog/DocumentDialog';
import { WorkspaceSettingsDialog } from '../workspace-settings/WorkspaceSettingsDialog';
import { DocumentTable } from './DocumentTable';
import { EmptyState } from './EmptyState';
import { NewWorkspaceDialog } from './NewWorkspaceDialog';
import { Sidebar } from './Sidebar';
import { ALL, countText, initialFilters, isFiltering, type DocumentEntry, type ListFilters } from './listing';
import type { MainView, Me } from './types';
import { useDocumentList } from './useDocumentList';

export interface WorkspaceBrowserProps {
  me: Me;
  workspaceId: string | null;
  onSelectWorkspace: (id: string) => void;
  onOpenDocument: (id: string) => void;
  onReviewDocument: (id: string, title: string) => void;
  onSignOut: () => void;
  onChanged: () => Promise<void> | void;
}

function FilterSelect({
  label,
  value,
  onChange,
  entries,
  width,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  entries: Array<[string, string]>;
  width: string;
}) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger aria-label={label} className={`h-9 ${width}`} data-filter={label}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {entries.map(([v, text]) => (
          <SelectItem key={v} value={v}>
            {text}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

export function WorkspaceBrowser({
  me,
  workspaceId,
  onSelectWorkspace,
  onOpenDocument,
  onReviewDocument,
  onSignOut,
  onChanged,
}: WorkspaceBrowserProps) {
  // The first workspace is shown from the first paint, not an effect later, so
  // no false "No workspaces yet" or empty list flashes before the skeletons.
  const workspace = me.workspaces.find((w) => w.id === workspaceId) ?? me.workspaces[0] ?? null;
  const selectedId = workspace?.id ?? null;
  const manager = isManagingRole(workspace?.role);
  const mayDelete = hasPermission(workspace?.role, 'document.delete');

  const [filters, setFilters] = useState<ListFilters>(initialFilters);
  const [view, setView] = useState<MainView>('documents');
  const [inboxOpen, setInboxOpen] = useState(false);
  const [newWorkspaceOpen, setNewWorkspaceOpen] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  const accountButton = useRef<HTMLButtonElement>(null);
  const [creating, setCreating] = useState(false);
  const [settingsDoc, setSettingsDoc] = useState<DocumentEntry | null>(null);
  const [binDoc, setBinDoc] = useState<DocumentEntry | null>(null);
  const [workspaceSettingsOpen, setWorkspaceSettingsOpen] = useState(false);

  // The writer and editor filters belong to one workspace's members.
  const [filtersFor, setFiltersFor] = useState(selectedId);
  if (filtersFor !== selectedId) {
    setFiltersFor(selectedId);
    setFilters((f) => ({ ...f, writer: ALL, editor: ALL }));
  }

  const list = useDocumentList(selectedId, filters);
  const inbox = useNotifications();
  const { setPaused } = inbox;
  useEffect(() => setPaused(inboxOpen), [inboxOpen, setPaused]);

  useEffect(() => {
    if (selectedId && selectedId !== workspaceId) onSelectWorkspace(selectedId);
  }, [selectedId, workspaceId, onSelectWorkspace]);

  usePolling(() => {
    if (selectedId) void list.load(true);
    void onChanged();
  });

  const setFilter = (key: keyof ListFilters) => (value: string) => setFilters((f) => ({ ...f, [key]: value }));
  const selectWorkspace = (id: string) => {
    setView('documents');
    onSelectWorkspace(id);
  };

  const statusEntries: Array<[string, string]> = [[ALL, 'All statuses'], ...Object.entries(statusLabels)];
  const labelEntries: Array<[string, string]> = [[ALL, 'All labels'], ['none', 'Uncategorised'], ...list.labels.map((l): [string, string] => [l.id, l.name])];
  const writerEntries: Array<[string, string]> = [[ALL, 'Any writer'], ['none', 'Unassigned'], ...list.members.map((m): [string, string] => [m.userId, m.name])];
  const editorEntries: Array<[string, string]> = [
    [ALL, 'Any editor'],
    ['none', 'No editor'],
    ...list.members.filter((m) => m.role !== 'writer').map((m): [string, string] => [m.userId, m.name]),
  ];

  const reloadList = () => list.load(false).catch(() => undefined);
  const keepFocus = useFocusStaysNear(list.documents);

  let main: JSX.Element;
  if (view === 'reports' && workspace && manager) {
    main = <ReportsScreen />;
  } else if (workspace && view === 'bin') {
    main = <BinPage workspaceId={workspace.id} onChanged={reloadList} onBack={() => setView('documents')} />;
  } else if (!workspace) {
    main = (
      <EmptyState
        icon={<FolderOpen className="h-8 w-8" />}
        title="No workspaces yet"
        text="Create one to start writing, or wait for an invitation link to arrive."
      />
    );
  } else {
    const shown = list.documents.length;
    let body: JSX.Element;
    // placeholders for a workspace's first list only: a reload keeps the rows, and the focus in them, until it answers
    if (list.loadingFirst) {
      body = (
        <div className="space-y-2 px-6 pt-2" data-testid="list-loading">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} className="h-14 w-full" />
          ))}
        </div>
      );
    } else if (shown === 0) {
      body = isFiltering(filters) ? (
        <EmptyState title="No documents match" text="Try clearing the search or filters." />
      ) : manager ? (
        <EmptyState title="Nothing here yet" text="Create a document, then assign it to a writer." />
      ) : (
        <EmptyState title="Nothing here yet" text="Documents assigned to you will appear here." />
      );
    } else {
      body = (
        <DocumentTable
          documents={list.documents}
          manager={manager}
          mayDelete={mayDelete}
          onOpen={onOpenDocument}
          onReview={onReviewDocument}
          onSettings={setSettingsDoc}
          onBin={setBinDoc}
          hasMore={list.nextCursor != null}
          left={Math.max(0, list.total - shown)}
          loadingMore={list.loadingMore}
          onLoadMore={() => void list.loadMore()}
        />
      );
    }
    main = (
      <div className="flex min-h-0 flex-1 flex-col">
        <header className="flex flex-col gap-3 border-b px-6 pb-4 pt-5 min-[1400px]:flex-row min-[1400px]:items-end min-[1400px]:justify-between min-[1400px]:gap-6">
          <div className="min-w-[8rem] flex-1">
            <div className="flex items-center gap-1.5">
              <h1 className="truncate text-xl font-semibold tracking-tight" data-testid="workspace-name">
                {workspace.name}
              </h1>
              {manager && (
                <Tooltip>
                  <TooltipTrigger asChild>
                    <Button
                      variant="ghost"
                      size="icon"
                      className="h-7 w-7 text-muted-foreground"
                      aria-label="Workspace settings"
                      onClick={() => setWorkspaceSettingsOpen(true)}
                    >
                      <Settings />
                    </Button>
                  </TooltipTrigger>
                  <TooltipContent>Workspace settings</TooltipContent>
                </Tooltip>
              )}
            </div>
            {list.loadingFirst ? (
              <Skeleton className="mt-1.5 h-3.5 w-24" data-testid="document-count-loading" />
            ) : (
              <p className="mt-0.5 flex items-center gap-1.5 text-sm text-muted-foreground">
                <span data-testid="document-count">{countText(shown, list.total)}</span>
                {list.loading && <Loader2 className="h-3.5 w-3.5 animate-spin" aria-hidden data-testid="list-reloading" />}
              </p>
            )}
          </div>
          <div className="flex flex-wrap items-center gap-2 min-[1400px]:flex-nowrap">
            <div className="relative min-w-[10rem] flex-1 min-[1400px]:w-56 min-[1400px]:flex-none">
              <Search className="pointer-events-none absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
              <Input
                type="search"
                placeholder="Search documents"
                aria-label="Search documents"
                className="h-9 w-full pl-8"
                value={filters.search}
                onChange={(e) => setFilter('search')(e.target.value)}
              />
            </div>
            <FilterSelect label="Status" value={filters.status} onChange={setFilter('status')} entries={statusEntries} width="w-32 min-[1400px]:w-36" />
            <FilterSelect label="Label" value={filters.label} onChange={setFilter('label')} entries={labelEntries} width="w-32 min-[1400px]:w-36" />
            <FilterSelect label="Writer" value={filters.writer} onChange={setFilter('writer')} entries={writerEntries} width="w-32 min-[1400px]:w-36" />
            <FilterSelect label="Editor" value={filters.editor} onChange={setFilter('editor')} entries={editorEntries} width="w-32 min-[1400px]:w-36" />
            {manager && (
              <Button size="sm" className="h-9" onClick={() => setCreating(true)}>
                <Plus />
                New document
              </Button>
            )}
          </div>
        </header>
        <div
          className="scroll-slim min-h-0 flex-1 overflow-auto"
          data-testid="document-scroll"
          aria-busy={list.loading || undefined}
          // the last row gone, the table leaves too: its focus goes to the control nearest it
          onFocus={keepFocus}
        >
          {body}
        </div>
      </div>
    );
  }

  return (
    <TooltipProvider delayDuration={300}>
      <div className="flex h-full w-full overflow-hidden bg-background">
        <Sidebar
          me={me}
          workspaceId={selectedId}
          view={view}
          inboxOpen={inboxOpen}
          inbox={inbox}
          manager={manager}
          onToggleInbox={() => setInboxOpen((o) => !o)}
          onSelectWorkspace={selectWorkspace}
          onNewWorkspace={() => setNewWorkspaceOpen(true)}
          onSwitchView={setView}
          onOpenDocument={onOpenDocument}
          onSignOut={onSignOut}
          onAccountSettings={() => setAccountOpen(true)}
          accountButtonRef={accountButton}
          accountDialogOpen={accountOpen}
        />
        <main className="flex min-w-0 flex-1 flex-col">{main}</main>
      </div>
      <NewWorkspaceDialog open={newWorkspaceOpen} onOpenChange={setNewWorkspaceOpen} onCreated={onChanged} />
      <AccountSettingsDialog
        open={accountOpen}
        onOpenChange={setAccountOpen}
        onSaved={onChanged}
        onClosed={onSignOut}
        returnFocus={() => accountButton.current?.focus()}
        owner={me.accountRole === undefined || me.accountRole === 'owner'}
      />
      {workspace && manager && (
        <>
          <DocumentDialog
            workspaceId={workspace.id}
            currentUserId={me.user.id}
            viewerRole={workspace.role}
            open={creating}
            onOpenChange={setCreating}
            onCreated={reloadList}
          />
          <DocumentDialog
            workspaceId={workspace.id}
            currentUserId={me.user.id}
            viewerRole={workspace.role}
            document={settingsDoc ?? undefined}
            open={settingsDoc !== null}
            onOpenChange={(open) => !open && setSettingsDoc(null)}
            onCreated={reloadList}
          />
          <WorkspaceSettingsDialog
            workspaceId={workspace.id}
            workspaceName={workspace.name}
            role={workspace.role}
            currentUserId={me.user.id}
            open={workspaceSettingsOpen}
            onOpenChange={setWorkspaceSettingsOpen}
            onChanged={onChanged}
            onDeleted={onChanged}
          />
        </>
      )}
      {binDoc && (
        <MoveToBinDialog
          docId={binDoc.id}
          title={binDoc.title}
          wordCount={binDoc.wordCount}
          open
          onOpenChange={(open) => !open && setBinDoc(null)}
          onDeleted={() => {
            setBinDoc(null);
            void reloadList();
          }}
        />
      )}
    </TooltipProvider>
  );
}
