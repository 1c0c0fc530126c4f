export { VersionHistoryPanel } from './VersionHistoryPanel';
export type { VersionHistoryPanelProps } from './VersionHistoryPanel';
export { VersionPreview } from './VersionPreview';
export type { VersionPreviewProps } from './VersionPreview';
export { useVersionHistory } from './useVersionHistory';
